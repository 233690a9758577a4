#include "platform/trace_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TraceTextTest, AQuotedTextShowsOnOneLineAndReadsBackExactly) {
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "WXPay3", R"("WXPay3")"},
      {"empty", "", R"("")"},
      {"quotes of both kinds", R"(it's "big")", R"("it's \"big\"")"},
      {"a backslash", R"(a\b)", R"("a\\b")"},
      {"an escape's look-alike stays apart from the escape", "\\n\n", R"("\\n\n")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\0\x1b\x1f", 3), R"("\u0000\u001b\u001f")"},
      {"DEL and C1 controls", "\x7f\u0080\u0085\u009f", R"("\u007f\u0080\u0085\u009f")"},
      {"the line and paragraph separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"printable non-ASCII as it is", "新订单 \u00a0\u00a1", "\"新订单 \u00a0\u00a1\""},
      {"beyond the BMP as it is", "\U0001F600", "\"\U0001F600\""},
      {"a byte that is not UTF-8",
       "a\xff"
       "b",
       "\"a\uFFFDb\""},
      {"a cut sequence", "\xe6\x96", "\"\uFFFD\uFFFD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::quotedText(c.text), c.quoted);
  }
}

}  // namespace
