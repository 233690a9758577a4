// XMLHelper's flat reading rules against what Expat really reports.
#include "payments/wechat/xml_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/utf16.h"

namespace {

using Entries = std::map<std::string, std::string>;

// Parses with a fresh helper and copies its mapping into an ordered map, so comparisons ignore the
// order the entries were made in. Passing nullopt is allowed and yields no entries.
Entries read(std::optional<std::string_view> document) {
  wechat::XMLHelper helper;
  helper.startParse(document);
  const auto& dict = helper.getDict();
  return Entries(dict.begin(), dict.end());
}

TEST(XMLHelperTest, ReadsDocumentsByItsRules) {
  struct Case {
    const char* name;
    std::string document;
    Entries entries;
  };
  // Each element's entry is the last text run seen before its end tag. In <xml><a>1</a><b/></xml>
  // the run "1" is still pending when b and then xml end, so both take it. A pending run of a lone
  // line break adds no entry, which is why roots on lines of their own are absent, while an
  // indented ending leaves "\n  " for xml. An element named root is left out by name, whatever run
  // is pending.
  const Case cases[] = {
      {"children on lines of their own",
       "<xml>\n<a>1</a>\n<b>2</b>\n</xml>",
       {{"a", "1"}, {"b", "2"}}},
      {"no line breaks: the root takes its last child's text",
       "<xml><a>1</a><b>2</b></xml>",
       {{"a", "1"}, {"b", "2"}, {"xml", "2"}}},
      {"root is never an entry", "<root><a>1</a><b>2</b></root>", {{"a", "1"}, {"b", "2"}}},
      {"root on lines", "<root>\n<a>1</a>\n</root>", {{"a", "1"}}},
      {"root indented", "<root>\n  <a>1</a>\n  </root>", {{"a", "1"}}},
      {"no paths", "<xml><a><b>1</b></a></xml>", {{"b", "1"}, {"a", "1"}, {"xml", "1"}}},
      {"later text wins", "<xml>\n<a>1</a>\n<a>2</a>\n</xml>", {{"a", "2"}}},
      {"empty element takes the run before it",
       "<xml><a>1</a><b/></xml>",
       {{"a", "1"}, {"b", "1"}, {"xml", "1"}}},
      {"empty element with no run before it", "<xml><b></b></xml>", {{"b", ""}, {"xml", ""}}},
      {"empty element on a line of its own", "<xml>\n<a>1</a>\n<b/>\n</xml>", {{"a", "1"}}},
      {"a reference splits the text", "<xml>\n<a>x&amp;y</a>\n</xml>", {{"a", "y"}}},
      {"a reference splits UTF-16BE text",
       testing_support::utf16Of("<xml>\n<a>x&amp;y</a>\n</xml>",
                                testing_support::Utf16Order::bigEndian, true)
           .value_or(""),
       {{"a", "y"}}},
      {"a value with line breaks reads whole",
       "<xml>\n<a>one\r\n  two\nthree</a>\n</xml>",
       {{"a", "one\n  two\nthree"}}},
      {"a CDATA value with line breaks reads whole",
       "<xml>\n<a><![CDATA[one\ntwo]]></a>\n</xml>",
       {{"a", "one\ntwo"}}},
      {"an empty CDATA value is the empty text",
       "<xml><a>1</a><b><![CDATA[]]></b></xml>",
       {{"a", "1"}, {"b", ""}, {"xml", ""}}},
      {"indented endings",
       "<xml>\n  <a>1</a>\n  <b>2</b>\n  </xml>",
       {{"a", "1"}, {"b", "2"}, {"xml", "\n  "}}},
      {"untrimmed text", "<xml>\n<a> 1 </a>\n</xml>", {{"a", " 1 "}}},
      {"CDATA reads as its value",
       "<xml>\n<return_code><![CDATA[SUCCESS]]></return_code>\n"
       "<prepay_id><![CDATA[wx201410272009395522657a690389285100]]></prepay_id>\n</xml>",
       {{"return_code", "SUCCESS"}, {"prepay_id", "wx201410272009395522657a690389285100"}}},
      {"Chinese text",
       "<xml>\n<body><![CDATA[V3支付测试]]></body>\n</xml>",
       {{"body", "V3支付测试"}}},
      {"broken document keeps what came before",
       "<xml>\n<a>1</a>\n<b>2</c>\n<d>4</d>\n</xml>",
       {{"a", "1"}}},
      {"not UTF-8", "<xml>\n<a>1</a>\n<b>\xB3\xC9</b>\n</xml>", {{"a", "1"}}},
      {"a reference that ends the text", "<xml>\n<a>x&amp;</a>\n</xml>", {{"a", "&"}}},
      {"empty document", "", {}},
  };
  // Expat may hand over text in several pieces, split at each character reference, and the helper
  // keeps only the last piece. So x&amp;y reads as y and x&amp; as &, while values broken only by
  // line breaks or CDATA read whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.document), c.entries);
  }
  // No document at all leaves the mapping empty.
  EXPECT_EQ(read(std::nullopt), Entries());
}

TEST(XMLHelperTest, EveryParseStartsAfresh) {
  wechat::XMLHelper helper;
  helper.startParse("<xml>\n<a>1</a>\n</xml>");
  auto& dict = helper.getDict();
  dict["mine"] = "kept";  // the caller holds the reader's own mapping
  EXPECT_EQ(helper.getDict().at("mine"), "kept");

  // The run left over from the last parse does not leak into the next one.
  helper.startParse("<xml><b/></xml>");
  // The second parse drops the caller's "mine" entry and gives b the empty text rather than
  // anything left from the first document. So startParse clears both the mapping and the pending
  // run.
  EXPECT_EQ(Entries(helper.getDict().begin(), helper.getDict().end()),
            (Entries{{"b", ""}, {"xml", ""}}));
}

}  // namespace
