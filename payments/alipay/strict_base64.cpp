// The strict Base64 decoder: a checking pass that counts, then a decoding pass.
#include "payments/alipay/strict_base64.h"

#include <algorithm>
#include <array>
#include <limits>

#include "payments/alipay/base64_alphabet.h"
#include "payments/alipay/base64_groups.h"

namespace alipay {

namespace {

// What each source byte is to this decoder: a six-bit value, or one of these classes.
constexpr std::uint8_t kPad = 64;
constexpr std::uint8_t kLineFeed = 65;
constexpr std::uint8_t kCarriageReturn = 66;

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> classes = base64_alphabet::kValues;
  classes['='] = kPad;
  classes['\n'] = kLineFeed;
  classes['\r'] = kCarriageReturn;
  return classes;
}();

// Arithmetic rather than a table lookup, so the compiler can test a whole block at once.
constexpr std::size_t kBlock = 32;
bool blockInAlphabet(const std::uint8_t* block) {
  // One byte wide, so that the vector needs no widening to be folded.
  std::uint8_t outside = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint8_t c = block[i];
    const bool letter = static_cast<std::uint8_t>((c | 0x20) - 'a') < 26;
    const bool digit = static_cast<std::uint8_t>(c - '0') < 10;
    outside |= !(letter | digit | (c == '+') | (c == '/'));
  }
  return outside == 0;
}

struct Checked {
  std::int32_t code;
  std::int64_t characters;  // pads included, line breaks not
};

Checked check(const std::uint8_t* source, std::int64_t length) {
  std::int64_t characters = 0;
  int pads = 0;
  for (std::int64_t i = 0; i < length;) {
    // A block of the alphabet after a pad is refused below, one byte at a time.
    if (pads == 0 && i + static_cast<std::int64_t>(kBlock) <= length &&
        blockInAlphabet(source + i)) {
      characters += kBlock;
      i += kBlock;
      continue;
    }
    // Byte by byte up to the next line break, or to the end of a block when there is none.
    const std::int64_t end = std::min(length, i + static_cast<std::int64_t>(kBlock));
    for (; i < end; ++i) {
      const std::uint8_t value = kClasses[source[i]];
      if (value < 64) {
        if (pads > 0) return {kBase64InvalidCharacter, 0};
      } else if (value == kPad) {
        if (pads == 2) return {kBase64InvalidCharacter, 0};
        ++pads;
      } else if (value == kLineFeed) {
        ++i;
        break;
      } else if (value == kCarriageReturn && i + 1 < length && source[i + 1] == '\n') {
        continue;
      } else {
        return {kBase64InvalidCharacter, 0};
      }
      ++characters;
    }
  }
  return {kBase64Success, characters};
}

// Decodes the source and gives the number of bytes written. With kChecking it also refuses
// what check() refuses, giving -1 (having written part of the bytes); without, the source
// must be one that check() accepted.
template <bool kChecking>
std::int64_t decode(const std::uint8_t* source, std::int64_t length, std::uint8_t* destination) {
  std::uint8_t* out = destination;
  std::uint32_t group = 0;
  int inGroup = 0;
  int pads = 0;
  for (std::int64_t i = 0; i < length;) {
    // After a pad only line breaks and pads may follow, which the bulk path never takes.
    if (inGroup == 0 && pads == 0) {
      const std::size_t groups =
          base64_groups::decodeRun(source + i, static_cast<std::size_t>(length - i), out);
      i += static_cast<std::int64_t>(groups * 4);
      out += groups * 3;
      if (i == length) break;
    }
    const std::uint8_t value = kClasses[source[i++]];
    if (value == kLineFeed) continue;
    if (value == kCarriageReturn) {
      if (kChecking && (i == length || source[i] != '\n')) return -1;
      continue;
    }
    if (value == kPad) {
      if (kChecking && pads == 2) return -1;
      ++pads;
    } else if (kChecking && (value >= 64 || pads > 0)) {
      return -1;
    }
    group = (group << 6) | (value == kPad ? 0u : value);
    if (++inGroup == 4) {
      // Three bytes less one for every pad seen so far.
      if (pads <= 2) *out++ = static_cast<std::uint8_t>(group >> 16);
      if (pads <= 1) *out++ = static_cast<std::uint8_t>(group >> 8);
      if (pads == 0) *out++ = static_cast<std::uint8_t>(group);
      group = 0;
      inGroup = 0;
    }
  }
  return out - destination;
}

std::int64_t sizeNeeded(std::int64_t characters) {
  return (6 * characters + 7) / 8;
}

}  // namespace

std::int32_t decodeBase64Buffer(std::uint8_t* destination, std::int32_t& size,
                                const std::uint8_t* source, std::int32_t sourceLength) {
  if (sourceLength <= 0 || !source) return kBase64Success;
  const Checked checked = check(source, sourceLength);
  if (checked.code != kBase64Success || checked.characters == 0) return checked.code;

  const std::int64_t needed = sizeNeeded(checked.characters);
  // Without a destination there is nowhere to write, whatever size was claimed.
  if (!destination || size < needed) {
    size = static_cast<std::int32_t>(needed);
    return kBase64BufferTooSmall;
  }
  size = static_cast<std::int32_t>(decode<false>(source, sourceLength, destination));
  return kBase64Success;
}

// The same answers as asking decodeBase64Buffer for the size and then decoding, in one pass
// over the text: it decodes into a buffer large enough for any text of its length and drops
// the bytes when the text turns out to be refused.
Data Base64::decodeString(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return {};
  }
  const auto length = static_cast<std::int64_t>(text.size());
  Data out(text.size() / 4 * 3);
  const std::int64_t written =
      decode<true>(reinterpret_cast<const std::uint8_t*>(text.data()), length, out.data());
  if (written <= 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace alipay
