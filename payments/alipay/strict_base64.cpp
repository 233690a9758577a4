// The strict Base64 decoder: a checking pass that counts, then a decoding pass.
#include "payments/alipay/strict_base64.h"

#include <array>
#include <limits>

#include "payments/alipay/base64_alphabet.h"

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

}  // namespace

std::int32_t decodeBase64Buffer(std::uint8_t* destination, std::int32_t& size,
                                const std::uint8_t* source, std::int32_t sourceLength) {
  if (sourceLength <= 0 || !source) return kBase64Success;
  const std::int64_t length = sourceLength;

  std::int64_t characters = 0;
  int pads = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    const std::uint8_t value = kClasses[source[i]];
    if (value < 64) {
      if (pads > 0) return kBase64InvalidCharacter;
    } else if (value == kPad) {
      if (pads == 2) return kBase64InvalidCharacter;
      ++pads;
    } else if (value == kLineFeed ||
               (value == kCarriageReturn && i + 1 < length && source[i + 1] == '\n')) {
      continue;
    } else {
      return kBase64InvalidCharacter;
    }
    ++characters;
  }
  if (characters == 0) return kBase64Success;

  const std::int64_t needed = (6 * characters + 7) / 8;
  // Without a destination there is nowhere to write, whatever size was claimed.
  if (!destination || size < needed) {
    size = static_cast<std::int32_t>(needed);
    return kBase64BufferTooSmall;
  }

  std::uint8_t* out = destination;
  std::uint32_t group = 0;
  int inGroup = 0;
  int keep = 3;
  for (std::int64_t i = 0; i < length;) {
    if (inGroup == 0 && i + 4 <= length) {
      const std::uint32_t a = kClasses[source[i]], b = kClasses[source[i + 1]],
                          c = kClasses[source[i + 2]], d = kClasses[source[i + 3]];
      if ((a | b | c | d) < 64) {
        const std::uint32_t whole = a << 18 | b << 12 | c << 6 | d;
        *out++ = static_cast<std::uint8_t>(whole >> 16);
        *out++ = static_cast<std::uint8_t>(whole >> 8);
        *out++ = static_cast<std::uint8_t>(whole);
        i += 4;
        continue;
      }
    }
    const std::uint8_t value = kClasses[source[i++]];
    if (value == kLineFeed || value == kCarriageReturn) continue;
    if (value == kPad) --keep;
    group = (group << 6) | (value == kPad ? 0u : value);
    if (++inGroup == 4) {
      if (keep >= 1) *out++ = static_cast<std::uint8_t>(group >> 16);
      if (keep >= 2) *out++ = static_cast<std::uint8_t>(group >> 8);
      if (keep >= 3) *out++ = static_cast<std::uint8_t>(group);
      group = 0;
      inGroup = 0;
    }
  }
  size = static_cast<std::int32_t>(out - destination);
  return kBase64Success;
}

Data Base64::decodeString(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return {};
  }
  const auto* source = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t size = 0;
  if (decodeBase64Buffer(nullptr, size, source, length) != kBase64BufferTooSmall) return {};
  Data out(static_cast<std::size_t>(size));
  if (decodeBase64Buffer(out.data(), size, source, length) != kBase64Success) return {};
  out.resize(static_cast<std::size_t>(size));
  return out;
}

}  // namespace alipay
