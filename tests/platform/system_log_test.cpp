// The system log writes one record per call, whatever the text holds.
#include "platform/system_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace {

// What a reader of the log does: "\\", "\n", "\r" and "\uXXXX" back to their characters,
// all else as it stands. None for an escape the log does not write.
std::optional<std::string> unescape(std::string_view line) {
  // Reverses the log's escaping and returns none for anything the log never writes, so a stray or
  // malformed escape fails the round trip.
  std::string out;
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    if (line[pos] != '\\') {
      out += line[pos];
      continue;
    }
    // A lone backslash at the end is not something the log writes.
    if (++pos == line.size()) return std::nullopt;
    switch (line[pos]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'u': {
        // Counts from the 'u', so at least four characters must follow it.
        if (line.size() - pos < 5) return std::nullopt;
        std::string hex(line.substr(pos + 1, 4));
        // Only lowercase hex is accepted, matching the form the log writes.
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
        platform::appendUtf8(out, static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
        pos += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Whether a reader that splits on Unicode line breaks would see one record in the line.
bool isOneRecord(std::string_view line) {
  for (std::size_t pos = 0; pos < line.size();) {
    std::optional<char32_t> cp = platform::nextUtf8(line, pos);
    // Invalid bytes are skipped; the loop relies on nextUtf8 moving pos forward even when it
    // returns none.
    if (!cp) continue;
    // C0 controls, NEL, U+2028 and U+2029 count as record breaks here; DEL and the other C1
    // controls do not.
    if (*cp < 0x20 || *cp == 0x85 || *cp == 0x2028 || *cp == 0x2029) return false;
  }
  return true;
}

class SystemLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous sink is kept and restored in TearDown, so capturing lines here does not change
    // the log for other tests.
    previous = platform::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override { platform::setLogSink(std::move(previous)); }

  // The text of the one line that `text` became, without its time stamp.
  std::string logged(std::string_view text) {
    lines.clear();
    platform::log(text);
    EXPECT_EQ(lines.size(), 1u);
    if (lines.empty()) return {};
    // Strips a prefix as long as a stamp made now, which assumes stamps keep a fixed length; the
    // size check keeps substr in range, and empty text yields "".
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
  // Backslashes, C0 and C1 controls and the two separators are escaped. DEL, quotes, other
  // characters and invalid bytes pass unchanged; a bare 0x85 byte is not the code point U+0085, so
  // it stays.
  const Case cases[] = {
      {"plain", "url = kestrane://pay?x=1", "url = kestrane://pay?x=1"},
      {"line feed", "content:a\nimg:http://evil", "content:a\\nimg:http://evil"},
      {"carriage return", "a\rb\r\n", "a\\rb\\r\\n"},
      {"other C0 controls", std::string("a\x01\tb\x1b[0m\0c", 10),
       "a\\u0001\\u0009b\\u001b[0m\\u0000c"},
      {"backslashes are doubled, quotes stay", "a\\nb \"q\"", "a\\\\nb \"q\""},
      {"C1 controls", "a\u0085b\u0080\u009fc", "a\\u0085b\\u0080\\u009fc"},
      {"line and paragraph separators", "a\u2028b\u2029", "a\\u2028b\\u2029"},
      {"DEL and UTF-8 stay", "\x7f 分享成功 \u00a0\u2027\u202a",
       "\x7f 分享成功 \u00a0\u2027\u202a"},
      {"invalid UTF-8 stays", "\xB3\xC9 \x85 \xe2\x80", "\xB3\xC9 \x85 \xe2\x80"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logged(c.text), c.line);
  }
}

// Each text must log as a line with no record break that reads back exactly. A literal "\n" logs
// as "\\n", and a trailing backslash doubles, so neither can pass for an escape.
TEST_F(SystemLogTest, AMessageArrivesInOneRecordThatReadsBackExactly) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a literal backslash-n", "content:a\\nimg:http://evil"},
      {"a literal backslash-u escape", "\\u2028 and \\u0085"},
      {"a trailing backslash", "path\\"},
      {"a real line feed after a backslash", "a\\\nb"},
      {"Unicode line breaks", "one\u0085two\u2028three\u2029four"},
      {"every C0 and C1 control",
       [] {
         std::string all;
         // Builds every code point from 0 up to 0x9F as UTF-8.
         for (char32_t cp = 0; cp < 0xA0; ++cp) platform::appendUtf8(all, cp);
         return all;
       }()},
      {"Chinese text", "分享成功\r\n第二行"},
      {"bytes that are not UTF-8", "\xB3\xC9 \x85 \xe2\x80\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = logged(c.text);
    EXPECT_TRUE(isOneRecord(line)) << line;
    EXPECT_EQ(unescape(line), c.text);
  }
}

}  // namespace
