// The system log writes one record per call, whatever the text holds.
#include "platform/system_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SystemLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = platform::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override { platform::setLogSink(std::move(previous)); }

  // The text of the one line that `text` became, without its time stamp.
  std::string logged(std::string_view text) {
    lines.clear();
    platform::log(text);
    EXPECT_EQ(lines.size(), 1u);
    if (lines.empty()) return {};
    std::string stamp = platform::logTimestamp();
    EXPECT_GT(lines[0].size(), stamp.size() - 1);
    return lines[0].substr(stamp.size());
  }

  platform::LogSink previous;
  std::vector<std::string> lines;
};

TEST_F(SystemLogTest, ControlCharactersAreEscapedAndAllElseKept) {
  struct Case {
    const char* name;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {"plain", "url = kestrane://pay?x=1", "url = kestrane://pay?x=1"},
      {"line feed", "content:a\nimg:http://evil", "content:a\\nimg:http://evil"},
      {"carriage return", "a\rb\r\n", "a\\rb\\r\\n"},
      {"other C0 controls", std::string("a\x01\tb\x1b[0m\0c", 10),
       "a\\u0001\\u0009b\\u001b[0m\\u0000c"},
      {"backslashes and quotes stay", "a\\nb \"q\"", "a\\nb \"q\""},
      {"DEL and UTF-8 stay", "\x7f 分享成功 \xe2\x80\xa8", "\x7f 分享成功 \xe2\x80\xa8"},
      {"invalid UTF-8 stays", "\xB3\xC9", "\xB3\xC9"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logged(c.text), c.line);
  }
}

}  // namespace
