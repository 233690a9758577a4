// The XML reader's events, as Expat really reports them.
#include "platform/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Events written as "<a k=v>", "[text]" and "</a>".
std::string eventsOf(std::string_view document, bool* wellFormed = nullptr) {
  std::string out;
  platform::XmlHandlers handlers;
  handlers.elementStarted = [&](std::string_view name, const platform::XmlAttributes& attrs) {
    out += "<" + std::string(name);
    for (const auto& [key, value] : attrs) out += " " + key + "=" + value;
    out += ">";
  };
  handlers.elementEnded = [&](std::string_view name) { out += "</" + std::string(name) + ">"; };
  handlers.charactersFound = [&](std::string_view text) { out += "[" + std::string(text) + "]"; };
  bool ok = platform::parseXml(document, handlers);
  if (wellFormed) *wellFormed = ok;
  return out;
}

TEST(XmlReaderTest, ReportsTextBetweenMarkupAsOneRun) {
  struct Case {
    const char* name;
    std::string document;
    std::string events;
  };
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool wellFormed = false;
    EXPECT_EQ(eventsOf(c.document, &wellFormed), c.events);
    EXPECT_TRUE(wellFormed);
  }
}

TEST(XmlReaderTest, LongTextIsOneRunHoweverExpatCutsIt) {
  std::string text;
  for (int line = 0; line < 5000; ++line) text += "line " + std::to_string(line) + "\r\n\t";
  std::string expected;
  for (int line = 0; line < 5000; ++line) expected += "line " + std::to_string(line) + "\n\t";
  std::vector<std::string> runs;
  platform::XmlHandlers handlers;
  handlers.charactersFound = [&](std::string_view run) { runs.emplace_back(run); };
  ASSERT_TRUE(platform::parseXml("<a>" + text + "</a>", handlers));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], expected);
}

TEST(XmlReaderTest, DeliversEventsBeforeAnErrorAndReportsIt) {
  struct Case {
    const char* name;
    std::string document;
    std::string events;
  };
  const Case cases[] = {
      {"mismatched end", "<a><b>1</b><c>2</a>", "<a><b>[1]</b><c>[2]"},
      {"unfinished", "<a><b>1</b>", "<a><b>[1]</b>"},
      {"empty", "", ""},
      {"not XML", "hello", ""},
      {"bad UTF-8", "<a><b>1</b><c>\xB3\xC9</c></a>", "<a><b>[1]</b><c>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool wellFormed = true;
    EXPECT_EQ(eventsOf(c.document, &wellFormed), c.events);
    EXPECT_FALSE(wellFormed);
  }
}

TEST(XmlReaderTest, HandlersMayBeLeftOut) {
  platform::XmlHandlers none;
  EXPECT_TRUE(platform::parseXml("<a b=\"1\">text</a>", none));
}

}  // namespace
