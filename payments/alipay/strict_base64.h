// The strict Base64 decoder: it accepts only the alphabet, at most two trailing pads and
// line breaks (LF or CR LF), and decodes into the caller's buffer after a size check.
#pragma once

#include <cstdint>
#include <string_view>

#include "payments/alipay/data.h"

namespace alipay {

// Result codes of decodeBase64Buffer.
inline constexpr std::int32_t kBase64Success = 0;
inline constexpr std::int32_t kBase64BufferTooSmall = -0x10;
inline constexpr std::int32_t kBase64InvalidCharacter = -0x12;

// Decodes `sourceLength` bytes of `source` into `destination`, whose capacity is `size` on
// entry. Gives 0 with `size` set to the bytes written (unchanged when there was nothing to
// decode); -16 with `size` set to the bytes needed, (6 × characters + 7) / 8, writing
// nothing (also when there is no destination); -18 for a character it does not accept,
// leaving `size` alone. An unfinished last group writes nothing.
std::int32_t decodeBase64Buffer(std::uint8_t* destination, std::int32_t& size,
                                const std::uint8_t* source, std::int32_t sourceLength);

class Base64 {
 public:
  Base64() = delete;
  // The bytes of `text` by the strict decoder; empty data when it refuses the text.
  static Data decodeString(std::string_view text);
};

}  // namespace alipay
