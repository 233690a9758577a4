// The XML reader and the flat reader over it, on any bytes: the runs keep the reader's rules,
// every stored value is the last run before its element's end tag, never for "root" nor a
// lone line feed, and a UTF-8 document copied into UTF-16 (either byte order, with a
// byte-order mark) reads exactly the same.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_app.h"
#include "payments/wechat/xml_helper.h"
#include "platform/utf8.h"
#include "platform/xml_reader.h"
#include "tests/support/utf16.h"

namespace {

using Entries = std::map<std::string, std::string>;

// The markup a document holds, looked for with NUL bytes dropped so that UTF-16 markup shows
// too. Each may give runs that plain text between tags never does.
struct Markup {
  explicit Markup(std::string_view document) {
    std::string ascii;
    for (char ch : document) {
      if (ch != '\0') ascii += ch;
    }
    auto holds = [&](const char* text) { return ascii.find(text) != std::string::npos; };
    emptyCdata = holds("<![CDATA[]]>");
    cdata = holds("<![CDATA[");
    doctype = holds("<!DOCTYPE");
    commentOrInstruction = holds("<!--") || holds("<?");
  }
  bool emptyCdata;
  bool cdata;
  bool doctype;  // entities: text of any shape, runs side by side
  bool commentOrInstruction;
};

bool isOneCharacter(std::string_view text) {
  std::size_t pos = 0;
  return !text.empty() && platform::nextUtf8(text, pos) && pos == text.size();
}

struct Reading {
  std::vector<std::string> events;
  Entries entries;
  bool wellFormed = false;
  bool operator==(const Reading&) const = default;
};

Reading read(std::string_view document, const Markup& markup) {
  Reading reading;
  std::vector<std::string> open;
  std::set<std::string> ended;
  Entries lastRuns;
  std::string lastRun;
  std::optional<std::string> runBefore;  // the run just before, with no tag between
  platform::XmlHandlers handlers;
  handlers.elementStarted = [&](std::string_view name, const platform::XmlAttributes& attrs) {
    fuzzing::check(platform::isValidUtf8(name), "element names are UTF-8");
    open.emplace_back(name);
    runBefore.reset();
    reading.events.push_back("<" + std::string(name));
    for (const auto& [key, value] : attrs) reading.events.push_back(key + "=" + value);
  };
  handlers.elementEnded = [&](std::string_view name) {
    fuzzing::check(!open.empty() && open.back() == name, "an end closes the latest open element",
                   name);
    open.pop_back();
    ended.emplace(name);
    runBefore.reset();
    if (lastRun != "\n" && name != "root") lastRuns[std::string(name)] = lastRun;
    reading.events.push_back("</" + std::string(name));
  };
  handlers.charactersFound = [&](std::string_view text) {
    fuzzing::check(platform::isValidUtf8(text), "character runs are UTF-8");
    // Only an empty CDATA section gives an empty run: its element's text is the empty text.
    fuzzing::check(!text.empty() || markup.emptyCdata,
                   "an empty run comes from an empty CDATA section");
    bool single = isOneCharacter(text);
    if (text.find_first_of("&<") != std::string_view::npos) {
      fuzzing::check(single || markup.cdata || markup.doctype, "a reference is a run of its own",
                     text);
    }
    if (text.find('\r') != std::string_view::npos) {
      fuzzing::check(single || markup.doctype, "a CR in text reads as a line feed", text);
    }
    if (runBefore) {
      bool reference = single || isOneCharacter(*runBefore);
      fuzzing::check(reference || markup.cdata || markup.commentOrInstruction || markup.doctype,
                     "text between two tags is one run", *runBefore + "|" + std::string(text));
    }
    runBefore = std::string(text);
    lastRun = text;
    reading.events.push_back("[" + std::string(text) + "]");
  };
  reading.wellFormed = platform::parseXml(document, handlers);
  if (reading.wellFormed)
    fuzzing::check(open.empty(), "a well-formed document closes every element");

  wechat::XMLHelper helper;
  helper.startParse(document);
  for (const auto& [name, value] : helper.getDict()) {
    fuzzing::check(name != "root", "no entry for the root named \"root\"");
    fuzzing::check(ended.count(name) == 1, "entries are only ended elements", name);
    fuzzing::check(value != "\n", "a lone line feed is never stored", name);
    reading.entries.emplace(name, value);
  }
  fuzzing::check(reading.entries == lastRuns, "each entry holds the last run before its end tag");
  return reading;
}

// The document's UTF-16 copies, when it is a UTF-8 document that must read the same in them:
// valid UTF-8 without NUL bytes (at the start they make Expat read UTF-16), without an
// encoding declaration (which would then be wrong) and without the three characters that
// Expat takes into names in UTF-16 only. A UTF-8 byte-order mark is not copied.
std::vector<std::string> utf16Copies(std::string_view document) {
  if (document.starts_with("\xEF\xBB\xBF")) document.remove_prefix(3);
  if (document.find('\0') != std::string_view::npos) return {};
  for (const char* nameOnlyInUtf16 : {"\u00AA", "\u00B5", "\u00BA"}) {
    if (document.find(nameOnlyInUtf16) != std::string_view::npos) return {};
  }
  if (document.starts_with("<?xml") &&
      document.substr(0, document.find("?>")).find("encoding") != std::string_view::npos) {
    return {};
  }
  std::vector<std::string> copies;
  for (auto order :
       {testing_support::Utf16Order::littleEndian, testing_support::Utf16Order::bigEndian}) {
    if (auto copy = testing_support::utf16Of(document, order, true)) copies.push_back(*copy);
  }
  return copies;
}

// Where two readings part, for the report of a finding.
std::string difference(const Reading& expected, const Reading& got) {
  if (expected.wellFormed != got.wellFormed) return "well-formed or not";
  std::size_t at = 0;
  while (at < expected.events.size() && at < got.events.size() &&
         expected.events[at] == got.events[at]) {
    ++at;
  }
  auto eventAt = [at](const Reading& reading) {
    return at < reading.events.size() ? reading.events[at] : std::string("(end)");
  };
  if (at < expected.events.size() || at < got.events.size()) {
    return "event " + std::to_string(at) + ": " + eventAt(expected) + " became " + eventAt(got);
  }
  return "entries";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view document = fuzzing::textOf(data, size);
  Markup markup(document);
  Reading reading = read(document, markup);
  for (const auto& copy : utf16Copies(document)) {
    Reading copied = read(copy, markup);
    fuzzing::check(copied == reading, "a UTF-16 copy reads the same", difference(reading, copied));
  }
  return 0;
}
