// The XML reader and the flat reader over it: any bytes; entries are only elements that were
// ended, never one named "root", and every end follows its own start.
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_app.h"
#include "payments/wechat/xml_helper.h"
#include "platform/utf8.h"
#include "platform/xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view document = fuzzing::textOf(data, size);
  std::vector<std::string> open;
  std::set<std::string> ended;
  platform::XmlHandlers handlers;
  handlers.elementStarted = [&](std::string_view name, const platform::XmlAttributes&) {
    fuzzing::check(platform::isValidUtf8(name), "element names are UTF-8");
    open.emplace_back(name);
  };
  handlers.elementEnded = [&](std::string_view name) {
    fuzzing::check(!open.empty() && open.back() == name, "an end closes the latest open element",
                   name);
    open.pop_back();
    ended.emplace(name);
  };
  handlers.charactersFound = [&](std::string_view text) {
    fuzzing::check(platform::isValidUtf8(text), "character runs are UTF-8");
    // Only an empty CDATA section gives an empty run: its element's text is the empty text.
    fuzzing::check(!text.empty() || document.find("<![CDATA[]]>") != std::string_view::npos,
                   "an empty run comes from an empty CDATA section");
  };
  bool wellFormed = platform::parseXml(document, handlers);
  if (wellFormed) fuzzing::check(open.empty(), "a well-formed document closes every element");

  wechat::XMLHelper helper;
  helper.startParse(document);
  for (const auto& [name, value] : helper.getDict()) {
    fuzzing::check(name != "root", "no entry for the root named \"root\"");
    fuzzing::check(ended.count(name) == 1, "entries are only ended elements", name);
    fuzzing::check(value != "\n", "a lone line feed is never stored", name);
  }
  return 0;
}
