// Replacing every match of a pattern by a template with groups.
#include "platform/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::RegexOptions;
using platform::replaceMatches;

// A lazy prefix runs up to the first prepay_id, a lazy group takes its CDATA body, and a greedy
// tail follows. With dot-all the tail swallows the rest of the text, so replacing with $1 leaves
// only the first id, "wx2016".
constexpr const char* kPrepayPattern = ".*?<prepay_id><!\\[CDATA\\[(.*?)\\]\\].*";

TEST(RegexReplace, ReplacesEveryMatch) {
  const std::string answer =
      "<xml><return_code><![CDATA[SUCCESS]]></return_code>\n"
      "<appid><![CDATA[wx1]]></appid>\r\n"
      "<prepay_id><![CDATA[wx2016]]></prepay_id>\n"
      "<prepay_id><![CDATA[second]]></prepay_id>\n</xml>";
  // The templates use $n and ${n} for groups, $0 for the whole match and $$ for a literal dollar.
  // "x*" on "abc" matches empty at all four positions, giving "-a-b-c-".
  struct Case {
    const char* name;
    std::string text;
    std::string pattern;
    std::string replacement;
    bool dotAll;
    std::string expected;
  } cases[] = {
      {"groups swap", "a@b c@d", "(\\w+)@(\\w+)", "$2-$1", false, "b-a d-c"},
      {"braced group and whole match", "x1 y2", "([a-z])(\\d)", "${1}_$0", false, "x_x1 y_y2"},
      {"dollar sign", "5 and 6", "(\\d)", "$$$1", false, "$5 and $6"},
      {"dot-all takes the first prepay id across line breaks", answer, kPrepayPattern, "$1", true,
       "wx2016"},
      {"without dot-all a dot stops at line breaks",
       "<a>\n<prepay_id><![CDATA[p1]]></prepay_id>\nz", kPrepayPattern, "$1", false, "<a>\np1\nz"},
      {"no match leaves the text unchanged", "<xml><return_code>FAIL</return_code></xml>",
       kPrepayPattern, "$1", true, "<xml><return_code>FAIL</return_code></xml>"},
      {"empty text", "", "a", "b", false, ""},
      {"empty CDATA gives an empty result", "<prepay_id><![CDATA[]]></prepay_id>", kPrepayPattern,
       "$1", true, ""},
      {"characters, not bytes", "新订单", "(.)", "[$1]", false, "[新][订][单]"},
      {"empty matches between characters", "abc", "x*", "-", false, "-a-b-c-"},
      {"output much longer than the text", std::string(1000, 'a'), "a", "bbbb", false,
       std::string(4000, 'b')},
  };
  // Without dot-all the match starts on the prepay line and its tail stops at the line feed, so
  // "<a>\n" and "\nz" survive around "p1".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Aggregate initialisation sets the first member of RegexOptions from the case's dotAll flag.
    auto result = replaceMatches(c.text, c.pattern, c.replacement, RegexOptions{c.dotAll});
    // A failed call has no text, so the assertion streams the error that explains why.
    ASSERT_TRUE(result.text) << result.error;
    EXPECT_EQ(*result.text, c.expected);
    EXPECT_TRUE(result.error.empty());
  }
}

// Compiling, substituting, reading the text and matching each fail differently, yet every failure
// comes back as no text plus an error holding the given phrase.
TEST(RegexReplace, ErrorsComeBackAsErrors) {
  struct Case {
    const char* name;
    std::string text;
    std::string pattern;
    std::string replacement;
    const char* errorPart;
  } cases[] = {
      {"pattern does not compile", "abc", "(a", "$1", "missing closing parenthesis"},
      {"unknown group in the template", "abc", "(a)", "$2", "unknown substring"},
      {"text is not UTF-8", "ab\xff", "b", "c", "UTF-8 error"},
      {"match limit exceeded", std::string(40, 'a') + "b", "(a|a)*$", "x", "match limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called without options, so dot-all is not set.
    auto result = replaceMatches(c.text, c.pattern, c.replacement);
    EXPECT_FALSE(result.text);
    EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
  }
}

}  // namespace
