// The JavaScript string escaper: for any bytes, the escaped literal evaluated in the page
// engine gives back the text, between double quotes, between single quotes and as the
// argument of a function call; every byte that does not belong to a well-formed UTF-8
// character arrives as U+FFFD.
#include <array>
#include <string>

#include "bridge/js_string.h"
#include "fuzz/support/fuzz_app.h"

namespace {

// The length of the well-formed UTF-8 character at `pos`, 0 for none: the byte ranges of the
// Unicode Standard's table of well-formed byte sequences, row by row.
std::size_t wellFormedLength(std::string_view text, std::size_t pos) {
  struct Row {
    unsigned char first, firstEnd, second, secondEnd;
    std::size_t length;
  };
  static constexpr std::array<Row, 9> rows = {{
      {0x00, 0x7F, 0, 0, 1},
      {0xC2, 0xDF, 0x80, 0xBF, 2},
      {0xE0, 0xE0, 0xA0, 0xBF, 3},
      {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3},
      {0xEE, 0xEF, 0x80, 0xBF, 3},
      {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4},
      {0xF4, 0xF4, 0x80, 0x8F, 4},
  }};
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  for (const auto& row : rows) {
    if (byte(0) < row.first || byte(0) > row.firstEnd) continue;
    if (pos + row.length > text.size()) return 0;
    if (row.length > 1 && (byte(1) < row.second || byte(1) > row.secondEnd)) return 0;
    for (std::size_t i = 2; i < row.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return row.length;
  }
  return 0;
}

// The text with every byte outside a well-formed character replaced by U+FFFD.
std::string replaced(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = wellFormedLength(text, pos);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::textOf(data, size);
  const std::string expected = replaced(text);
  std::string escaped = bridge::escapeJsString(text);
  platform::Json values =
      fuzzing::pageValue("[\"" + escaped + "\", '" + escaped + "', (function (s) { return s; })(" +
                         bridge::jsStringLiteral(text) + ")]");
  fuzzing::check(values.is_array() && values.size() == 3, "the literals evaluate", escaped);
  for (const auto& value : values) {
    fuzzing::check(value.is_string() && value.get<std::string>() == expected,
                   "the page gets the text, each stray byte as U+FFFD", escaped);
  }
  return 0;
}
