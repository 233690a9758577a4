// An event-driven XML reader over Expat: the caller's handlers see element starts, element
// ends and runs of character data while one call parses a whole document.
//
// Runs of character data, whatever pieces Expat cut the text into:
// - the text between two pieces of markup is one run, line feeds and all ("a\nb" is one run;
//   a CR LF pair reads as "\n");
// - each character or entity reference ("&amp;", "&#20013;") is a run of its own, and the
//   text before and after it are separate runs ("a&amp;b" gives "a", "&", "b");
// - a CDATA section's content is one run, also when it is empty;
// - comments and processing instructions end a run and report nothing themselves.
// The rules hold in each encoding Expat reads (UTF-8, UTF-16 with or without a byte-order
// mark, ISO-8859-1, US-ASCII). Element names are reported as written (no namespace
// processing); text is UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

struct XmlHandlers {
  std::function<void(std::string_view name, const XmlAttributes& attributes)> elementStarted;
  std::function<void(std::string_view name)> elementEnded;
  std::function<void(std::string_view text)> charactersFound;
};

// Parses the document, delivering events to the handlers that are set. Answers whether the
// document was well-formed; the events before an error have been delivered already.
bool parseXml(std::string_view document, const XmlHandlers& handlers);

}  // namespace platform
