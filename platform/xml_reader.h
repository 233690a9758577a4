// An event-driven XML reader over Expat: the caller's handlers see element starts, element
// ends and runs of character data while one call parses a whole document.
//
// How Expat splits character data, which callers that keep "the latest run" depend on:
// - a line feed ends a run and is reported as a run of its own ("a\nb" gives "a", "\n", "b");
//   a CR LF pair arrives as one "\n";
// - each character or entity reference ("&amp;", "&#20013;") is a run of its own;
// - a CDATA section's content arrives as character data, split at line feeds like text;
//   an empty CDATA section reports nothing;
// - runs are also cut at buffer boundaries, which is why the whole document goes to Expat
//   in one call.
// Element names are reported as written (no namespace processing); text is UTF-8.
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
