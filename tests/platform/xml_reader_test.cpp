// The XML reader's events, as Expat really reports them.
#include "platform/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/utf16.h"

namespace {

using testing_support::Utf16Order;

// Events written as "<a k=v>", "[text]" and "</a>".
std::string eventsOf(std::string_view document, bool* wellFormed = nullptr) {
  // Each handler appends to one string in the order the reader calls it, so the result shows both
  // the sequence of events and how text was grouped into runs; for example "<a>x<b/></a>" gives
  // "<a>[x]<b></b></a>".
  std::string out;
  platform::XmlHandlers handlers;
  handlers.elementStarted = [&](std::string_view name, const platform::XmlAttributes& attrs) {
    out += "<" + std::string(name);
    // Attributes are written unquoted, in the order XmlAttributes yields them, so <a x="1" y='2'/>
    // gives "<a x=1 y=2>" whichever quote was used.
    for (const auto& [key, value] : attrs) out += " " + key + "=" + value;
    out += ">";
  };
  handlers.elementEnded = [&](std::string_view name) { out += "</" + std::string(name) + ">"; };
  handlers.charactersFound = [&](std::string_view text) { out += "[" + std::string(text) + "]"; };
  // The transcript is returned whether or not parsing succeeded, which lets the error tests
  // compare the events delivered before the failure.
  bool ok = platform::parseXml(document, handlers);
  if (wellFormed) *wellFormed = ok;
  return out;
}

// A UTF-8 document in each of the forms Expat reads it in; events come out the same in all.
struct Form {
  const char* name;
  // Turns the UTF-8 text of a case into the bytes handed to the reader.
  std::string (*encode)(const std::string& utf8);
};

std::string utf16(const std::string& utf8, Utf16Order order, bool byteOrderMark) {
  auto encoded = testing_support::utf16Of(utf8, order, byteOrderMark);
  // A text the helper cannot convert fails the test without stopping it, and the empty string is
  // returned so the remaining forms still run.
  EXPECT_TRUE(encoded.has_value());
  return encoded.value_or("");
}

// Every case is checked in all five forms, so a transcript that differs between encodings, for
// instance a run split differently in UTF-16, fails under that form's name.
const Form kForms[] = {
    {"UTF-8", [](const std::string& text) { return text; }},
    {"UTF-16BE with a byte-order mark",
     [](const std::string& text) { return utf16(text, Utf16Order::bigEndian, true); }},
    {"UTF-16BE", [](const std::string& text) { return utf16(text, Utf16Order::bigEndian, false); }},
    {"UTF-16LE with a byte-order mark",
     [](const std::string& text) { return utf16(text, Utf16Order::littleEndian, true); }},
    {"UTF-16LE",
     [](const std::string& text) { return utf16(text, Utf16Order::littleEndian, false); }},
};

TEST(XmlReaderTest, ReportsTextBetweenMarkupAsOneRun) {
  struct Case {
    const char* name;
    std::string document;
    std::string events;
  };
  // The expected transcripts show where a run ends: at each reference, entity, CDATA section,
  // comment or processing instruction, but never at a line feed; "x&amp;\ny" thus gives the three
  // runs [x][&][\ny], and CR LF becomes a single line feed.
  const Case cases[] = {
      {"attributes", "<a x=\"1\" y='2'/>", "<a x=1 y=2></a>"},
      {"line feeds stay inside the run", "<a>x\ny\nz</a>", "<a>[x\ny\nz]</a>"},
      {"CR LF reads as one line feed", "<a>x\r\ny</a>", "<a>[x\ny]</a>"},
      {"each reference is a run", "<a>a&amp;b&#20013;c</a>", "<a>[a][&][b][中][c]</a>"},
      {"references side by side", "<a>&lt;&#x41;</a>", "<a>[<][A]</a>"},
      {"a reference at a line's end", "<a>x&amp;\ny</a>", "<a>[x][&][\ny]</a>"},
      {"internal entity", "<!DOCTYPE a [<!ENTITY e 'xy'>]><a>1&e;2</a>", "<a>[1][xy][2]</a>"},
      {"CDATA is character data", "<a><![CDATA[<p>&amp;]]></a>", "<a>[<p>&amp;]</a>"},
      {"CDATA content is one run", "<a><![CDATA[p\nq\r\nr]]></a>", "<a>[p\nq\nr]</a>"},
      {"an empty CDATA section is an empty run", "<a><![CDATA[]]></a>", "<a>[]</a>"},
      {"CDATA between text", "<a>x\n<![CDATA[&]]>\ny</a>", "<a>[x\n][&][\ny]</a>"},
      {"a comment ends a run", "<a>x<!-- c -->y</a>", "<a>[x][y]</a>"},
      {"a processing instruction ends a run", "<a>x<?p q?>y</a>", "<a>[x][y]</a>"},
      {"indentation", "<a>\n  <b/>\n  </a>", "<a>[\n  ]<b></b>[\n  ]</a>"},
      {"UTF-8 text", "<a>中文\n第二行</a>", "<a>[中文\n第二行]</a>"},
      {"names as written", "<p:a xmlns:p=\"urn:x\"/>", "<p:a xmlns:p=urn:x></p:a>"},
      // In UTF-16 one code unit of these holds the byte of "&".
      {"U+0126 after a line feed", "<a>x\n\u0126y</a>", "<a>[x\n\u0126y]</a>"},
      {"U+2600 after a line feed", "<a>x\n\u2600y</a>", "<a>[x\n\u2600y]</a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& form : kForms) {
      SCOPED_TRACE(form.name);
      // Starting from false means the check below passes only if parseXml itself reported success.
      bool wellFormed = false;
      EXPECT_EQ(eventsOf(form.encode(c.document), &wellFormed), c.events);
      EXPECT_TRUE(wellFormed);
    }
  }
}

TEST(XmlReaderTest, LongTextIsOneRunHoweverExpatCutsIt) {
  std::string text;
  for (int line = 0; line < 5000; ++line) text += "line " + std::to_string(line) + "\r\n\t";
  std::string expected;
  for (int line = 0; line < 5000; ++line) expected += "line " + std::to_string(line) + "\n\t";
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.name);
    std::vector<std::string> runs;
    platform::XmlHandlers handlers;
    handlers.charactersFound = [&](std::string_view run) { runs.emplace_back(run); };
    ASSERT_TRUE(platform::parseXml(form.encode("<a>" + text + "</a>"), handlers));
    // However many pieces the reader received, exactly one charactersFound call must come out; the
    // ASSERT keeps runs[0] from being read when none did.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], expected);
  }
}

TEST(XmlReaderTest, DeliversEventsBeforeAnErrorAndReportsIt) {
  struct Case {
    const char* name;
    std::string document;
    std::string events;
  };
  // Only the UTF-8 form is used here; the last case shows text delivered even though the document
  // never closes, its "x]]" written inside the transcript's own brackets as "[x]]]".
  const Case cases[] = {
      {"mismatched end", "<a><b>1</b><c>2</a>", "<a><b>[1]</b><c>[2]"},
      {"unfinished", "<a><b>1</b>", "<a><b>[1]</b>"},
      {"empty", "", ""},
      {"not XML", "hello", ""},
      {"bad UTF-8", "<a><b>1</b><c>\xB3\xC9</c></a>", "<a><b>[1]</b><c>"},
      {"text that ends in brackets", "<a>x]]", "<a>[x]]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from true means the check below passes only if parseXml reported failure.
    bool wellFormed = true;
    EXPECT_EQ(eventsOf(c.document, &wellFormed), c.events);
    EXPECT_FALSE(wellFormed);
  }
}

TEST(XmlReaderTest, HandlersMayBeLeftOut) {
  // A default XmlHandlers sets no callbacks; parsing must still succeed with nothing to call.
  platform::XmlHandlers none;
  EXPECT_TRUE(platform::parseXml("<a b=\"1\">text</a>", none));
}

}  // namespace
