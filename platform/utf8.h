// UTF-8 decoding for the few places that must look at characters rather than bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes the character at `pos` and advances `pos` past it. None for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included); `pos` then moves one byte.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& pos);
bool isValidUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t codePoint);
// The UTF-16 surrogates of a character beyond U+FFFF, high first.
struct SurrogatePair {
  char32_t high;
  char32_t low;
};
SurrogatePair surrogatesOf(char32_t codePoint);
// Decodes "%XX" escapes; none when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> percentDecodeUtf8(std::string_view text);

}  // namespace platform
