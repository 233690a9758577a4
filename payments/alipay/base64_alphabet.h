// The RFC 4648 Base64 alphabet as a lookup table shared by the decoders.
#pragma once

#include <array>
#include <cstdint>

namespace alipay::base64_alphabet {

inline constexpr std::uint8_t kNotInAlphabet = 0xFF;

// The six-bit value of each byte, or kNotInAlphabet ("=" included).
inline constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = i;
  return values;
}();

}  // namespace alipay::base64_alphabet
