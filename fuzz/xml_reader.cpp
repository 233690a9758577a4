// The XML reader and the flat reader over it, on any bytes: the runs keep the reader's rules
// and hold the document's text, every stored value is the last run before its element's end
// tag, never for "root" nor a lone line feed, and a UTF-8 document copied into UTF-16 (either
// byte order, with a byte-order mark) reads exactly the same, up to where Expat stops a
// document for input amplification: it counts bytes, so the copies stop elsewhere.
#include <expat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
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

// Whether Expat stops reading the document because its entities expand it too far.
bool stopsForAmplification(std::string_view document) {
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                      &XML_ParserFree);
  XML_SetCharacterDataHandler(parser.get(), [](void*, const XML_Char*, int) {});
  XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), 1);
  return XML_GetErrorCode(parser.get()) == XML_ERROR_AMPLIFICATION_LIMIT_BREACH;
}

// Whether a reading that stopped reads as the other does up to where it stopped: the same
// events, the last of them perhaps a run cut short.
bool readsAsFarAs(const Reading& stopped, const Reading& other) {
  if (stopped.wellFormed || stopped.events.size() > other.events.size()) return false;
  for (std::size_t i = 0; i < stopped.events.size(); ++i) {
    const std::string& event = stopped.events[i];
    const std::string& full = other.events[i];
    if (event == full) continue;
    bool cutRun = i + 1 == stopped.events.size() && event.starts_with('[') &&
                  full.starts_with(std::string_view(event).substr(0, event.size() - 1));
    if (!cutRun) return false;
  }
  return true;
}

// The text of a predefined entity or character reference, the name between "&" and ";".
std::optional<std::string> referenced(std::string_view name) {
  static const std::map<std::string_view, std::string> predefined = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
  if (auto it = predefined.find(name); it != predefined.end()) return it->second;
  if (!name.starts_with('#')) return std::nullopt;
  bool hex = name.starts_with("#x");
  std::string digits(name.substr(hex ? 2 : 1));
  char* end = nullptr;
  unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
  if (digits.empty() || *end != '\0' || code > 0x10FFFF) return std::nullopt;
  std::string text;
  platform::appendUtf8(text, static_cast<char32_t>(code));
  return text;
}

std::string withLineFeeds(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// The runs the reader's rules make of a well-formed UTF-8 document's text, read apart from
// Expat; none for a document with a document type (its entities may expand to anything) or an
// encoding of its own.
std::optional<std::vector<std::string>> runsOfText(std::string_view document) {
  if (document.starts_with("\xEF\xBB\xBF")) document.remove_prefix(3);
  if (!platform::isValidUtf8(document) || document.find('\0') != std::string_view::npos ||
      document.find("<!DOCTYPE") != std::string_view::npos ||
      (document.starts_with("<?xml") &&
       document.substr(0, document.find("?>")).find("encoding") != std::string_view::npos)) {
    return std::nullopt;
  }
  std::vector<std::string> runs;
  std::string text;
  int depth = 0;
  auto endRun = [&] {
    if (!text.empty()) runs.push_back(withLineFeeds(text));
    text.clear();
  };
  std::size_t pos = 0;
  auto skipPast = [&](std::string_view end, std::size_t from) {
    pos = document.find(end, pos + from);
    pos = pos == std::string_view::npos ? document.size() : pos + end.size();
  };
  while (pos < document.size()) {
    std::string_view rest = document.substr(pos);
    if (rest.starts_with("<!--")) {
      endRun();
      skipPast("-->", 4);
    } else if (rest.starts_with("<?")) {
      endRun();
      skipPast("?>", 2);
    } else if (rest.starts_with("<![CDATA[")) {
      endRun();
      std::size_t end = std::min(rest.find("]]>"), rest.size());
      runs.push_back(withLineFeeds(rest.substr(9, end - 9)));
      skipPast("]]>", 9);
    } else if (rest.starts_with("</")) {
      endRun();
      --depth;
      skipPast(">", 2);
    } else if (rest.starts_with('<')) {
      endRun();
      char quote = 0;
      std::size_t end = 1;
      for (; end < rest.size() && (quote != 0 || rest[end] != '>'); ++end) {
        if (quote == 0 && (rest[end] == '"' || rest[end] == '\'')) {
          quote = rest[end];
        } else if (rest[end] == quote) {
          quote = 0;
        }
      }
      if (rest[end - 1] != '/') ++depth;
      pos += end + 1;
    } else if (rest.starts_with('&')) {
      endRun();
      std::size_t semicolon = std::min(rest.find(';'), rest.size());
      auto reference = referenced(rest.substr(1, semicolon - 1));
      if (!reference) return std::nullopt;
      runs.push_back(*reference);
      pos += semicolon + 1;
    } else {
      if (depth > 0) text += rest[0];
      ++pos;
    }
  }
  endRun();
  return runs;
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
  if (reading.wellFormed) {
    if (auto runs = runsOfText(document)) {
      std::vector<std::string> got;
      for (const auto& event : reading.events) {
        if (event.starts_with('[')) got.push_back(event.substr(1, event.size() - 2));
      }
      if (got != *runs) {
        std::string detail;
        for (const auto& run : got) detail += "[" + run + "]";
        detail += "\n";
        for (const auto& run : *runs) detail += "[" + run + "]";
        fuzzing::check(false, "the runs hold the document's text", detail);
      }
    }
  }
  for (const auto& copy : utf16Copies(document)) {
    Reading copied = read(copy, markup);
    if (copied == reading) continue;
    fuzzing::check((stopsForAmplification(copy) && readsAsFarAs(copied, reading)) ||
                       (stopsForAmplification(document) && readsAsFarAs(reading, copied)),
                   "a UTF-16 copy reads the same, up to where Expat stops for amplification",
                   difference(reading, copied));
  }
  return 0;
}
