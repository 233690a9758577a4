/*
 * Checks the bridge's JavaScript string helpers by evaluating their output in a real web view and
 * comparing what the page gets back, then checks the page-call format and number helpers on fixed
 * values.
 */
#include "bridge/js_string.h"

#include <gtest/gtest.h>

#include "bridge/page_call.h"
#include "platform/web_view.h"
#include "tests/support/test_process.h"

namespace {

TEST(JsStringTest, HostileTextsReachThePageUnchanged) {
  testing_support::TestProcess process;
  platform::WebView view;
  const std::string texts[] = {
      "",
      "plain",
      "quote\" single' back\\slash",
      "\\'); alert(1); ('",
      "line\nfeed\rreturn\ttab\x01\x1f\x7f",
      "sep\u2028par\u2029end",
      "中文 and 😀 and \xC3\xA9",
      "</script><script>x</script>",
      std::string("nul\0inside", 10),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // Each escaped text is tried inside both single and double quotes, so the escaping has to
    // cover both quote kinds at once.
    for (const char* quote : {"'", "\""}) {
      auto result = view.evaluate(std::string(quote) + bridge::escapeJsString(text) + quote);
      ASSERT_TRUE(result.ok) << result.text;
      EXPECT_EQ(result.text, text);
    }
    // jsStringLiteral brings its own quotes, so it is used directly as the right side of an
    // assignment.
    auto literal = view.evaluate("var s = " + bridge::jsStringLiteral(text) + "; s");
    EXPECT_EQ(literal.text, text);
  }
}

TEST(JsStringTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  testing_support::TestProcess process;
  platform::WebView view;
  auto result = view.evaluate(bridge::jsStringLiteral("a\xFF\xC3z"));
  // The two bytes that are not UTF-8 each become one replacement character, so the page sees four
  // characters.
  EXPECT_EQ(result.text, "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(PageCallTest, FormatHelpers) {
  EXPECT_EQ(bridge::fillFormat("f('%@', '%@');", {"a", "b"}), "f('a', 'b');");
  // A placeholder without a value stays as the literal "%@".
  EXPECT_EQ(bridge::fillFormat("%@ %@", {"only"}), "only %@");
  struct Case {
    platform::Json value;
    const char* text;
  } cases[] = {
      {"t", "t"},       {12, "12"},  {0.01, "0.01"},      {-3, "-3"},
      {19.99, "19.99"}, {true, "1"}, {nullptr, "(null)"}, {1e21, "1000000000000000000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bridge::textForm(c.value), c.text);
  }
  EXPECT_EQ(bridge::roundedDecimal(89.6), "90");
  // 12.5 gives 12, so a half is not rounded up, and -0.4 keeps its sign as "-0".
  EXPECT_EQ(bridge::roundedDecimal(12.5), "12");
  EXPECT_EQ(bridge::roundedDecimal(-0.4), "-0");
}

}  // namespace
