// Whole groups of four Base64 alphabet characters decoded in bulk, for the decoders' common
// case: long runs of the alphabet between line breaks.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "payments/alipay/base64_alphabet.h"

namespace alipay::base64_groups {

// Set in a group's word when one of its characters is outside the alphabet.
inline constexpr std::uint32_t kOutside = 0xFF000000u;

// For each position in a group, every byte's share of the group's three bytes (first byte
// lowest), so that a group is four lookups joined by OR; bytes outside the alphabet set
// kOutside.
inline constexpr std::array<std::array<std::uint32_t, 256>, 4> kShares = [] {
  std::array<std::array<std::uint32_t, 256>, 4> shares{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint32_t v = base64_alphabet::kValues[c];
    if (v == base64_alphabet::kNotInAlphabet) {
      for (auto& table : shares) table[c] = kOutside;
      continue;
    }
    shares[0][c] = v << 2;
    shares[1][c] = v >> 4 | (v & 0x0F) << 12;
    shares[2][c] = (v >> 2) << 8 | (v & 0x03) << 22;
    shares[3][c] = v << 16;
  }
  return shares;
}();

inline std::uint32_t group(const std::uint8_t* in) {
  return kShares[0][in[0]] | kShares[1][in[1]] | kShares[2][in[2]] | kShares[3][in[3]];
}

inline void storeLowBytes(std::uint8_t* out, std::uint64_t bytes, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, count);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(bytes >> (8 * i));
  }
}

// Decodes groups from the start of `in` (`length` bytes) while every character is in the
// alphabet; writes three bytes per group and nothing else. Gives the number of groups decoded.
inline std::size_t decodeRun(const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
  std::size_t done = 0;
  while ((done + 2) * 4 <= length) {
    const std::uint32_t first = group(in + done * 4);
    const std::uint32_t second = group(in + done * 4 + 4);
    if ((first | second) & kOutside) break;
    storeLowBytes(out + done * 3, first | static_cast<std::uint64_t>(second) << 24, 6);
    done += 2;
  }
  if ((done + 1) * 4 <= length) {
    const std::uint32_t last = group(in + done * 4);
    if (!(last & kOutside)) {
      storeLowBytes(out + done * 3, last, 3);
      ++done;
    }
  }
  return done;
}

}  // namespace alipay::base64_groups
