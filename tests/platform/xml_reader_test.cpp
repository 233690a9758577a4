// The XML reader's events, as Expat really reports them.
#include "platform/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(XmlReaderTest, ReportsEventsWithRunsSplitAsExpatDoes) {
  struct Case {
    const char* name;
    std::string document;
    std::string events;
  };
  const Case cases[] = {
      {"attributes", "<a x=\"1\" y='2'/>", "<a x=1 y=2></a>"},
      {"line feeds are runs of their own", "<a>x\ny</a>", "<a>[x][\n][y]</a>"},
      {"CR LF arrives as one line feed", "<a>x\r\ny</a>", "<a>[x][\n][y]</a>"},
      {"each reference is a run", "<a>a&amp;b&#20013;c</a>", "<a>[a][&][b][中][c]</a>"},
      {"CDATA is character data", "<a><![CDATA[<p>&amp;]]></a>", "<a>[<p>&amp;]</a>"},
      {"CDATA splits at line feeds", "<a><![CDATA[p\nq]]></a>", "<a>[p][\n][q]</a>"},
      {"an empty CDATA section reports nothing", "<a><![CDATA[]]></a>", "<a></a>"},
      {"indentation", "<a>\n  <b/>\n</a>", "<a>[\n][  ]<b></b>[\n]</a>"},
      {"UTF-8 text", "<a>中文</a>", "<a>[中文]</a>"},
      {"names as written", "<p:a xmlns:p=\"urn:x\"/>", "<p:a xmlns:p=urn:x></p:a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool wellFormed = false;
    EXPECT_EQ(eventsOf(c.document, &wellFormed), c.events);
    EXPECT_TRUE(wellFormed);
  }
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
