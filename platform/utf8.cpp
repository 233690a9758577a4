/*
 * Decodes and encodes UTF-8 one code point at a time. nextUtf8 checks the lead byte's range, that
 * the sequence is complete, each continuation byte, and the final value; isValidUtf8 and
 * percentDecodeUtf8 build on it. appendUtf8 and surrogatesOf convert a code point back to UTF-8
 * bytes or to UTF-16 units.
 */
#include "platform/utf8.h"

namespace platform {

std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `pos` must be below text.size(); the byte is read without a bounds check.
  unsigned char lead = byte(pos);
  std::size_t length;
  char32_t cp;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (pos + length > text.size()) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    // Only the lead byte is skipped, so the next call looks at the bad byte itself.
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    // Example: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    cp = (cp << 6) | (next & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, which three bytes must not encode.
  bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!nextUtf8(text, pos)) return false;
  }
  return true;
}

// Performs no validity check; the caller passes a code point no greater than U+10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

SurrogatePair surrogatesOf(char32_t cp) {
  // Example: U+1F600 gives v = 0xF600, so the high unit is 0xD83D and the low unit is 0xDE00.
  char32_t v = cp - 0x10000;
  return {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)};
}

std::optional<std::string> percentDecodeUtf8(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A "%" with fewer than two characters after it fails the whole decode.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex(text[i + 1]);
    int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Any byte, NUL included, may come out of an escape; the UTF-8 check at the end covers the
    // decoded result.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace platform
