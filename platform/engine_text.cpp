/*
 * Converts between UTF-8 and the engine's form, where each character above U+FFFF is a surrogate
 * pair written as two three-byte sequences.
 */
#include "platform/engine_text.h"

#include "platform/utf8.h"

namespace platform {

std::string utf8ToEngineText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t start = pos;
    auto cp = nextUtf8(utf8, pos);
    if (!cp) {
      appendUtf8(out, 0xFFFD);
    } else if (*cp > 0xFFFF) {
      auto [high, low] = surrogatesOf(*cp);
      appendUtf8(out, high);
      appendUtf8(out, low);
    } else {
      // A valid character up to U+FFFF is the same in both forms, so its bytes are copied as
      // written.
      out.append(utf8.substr(start, pos - start));
    }
  }
  return out;
}

std::string engineTextToUtf8(std::string_view text) {
  auto surrogateAt = [&](std::size_t i) -> char32_t {
    // Zero means no encoded surrogate starts at i, including when fewer than three bytes remain.
    if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xED) return 0;
    auto b1 = static_cast<unsigned char>(text[i + 1]);
    auto b2 = static_cast<unsigned char>(text[i + 2]);
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
    // For example ED A0 80 gives 0xD000 | (0x20 << 6) | 0 = 0xD800.
    return 0xD000 | ((b1 & 0x3FU) << 6) | (b2 & 0x3FU);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t high = surrogateAt(i);
    if (high == 0) {
      out += text[i++];
      continue;
    }
    // A low surrogate is sought only after a high one (up to 0xDBFF), so a lone low one becomes
    // U+FFFD.
    char32_t low = high <= 0xDBFF ? surrogateAt(i + 3) : 0;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      // For example 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
      i += 6;
    } else {
      appendUtf8(out, 0xFFFD);
      i += 3;
    }
  }
  return out;
}

}  // namespace platform
