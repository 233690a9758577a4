// The lenient Base64 decoder and the line-breaking encoder for byte data.
#include "payments/alipay/base64_additions.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "payments/alipay/base64_alphabet.h"
#include "payments/alipay/base64_groups.h"
#include "payments/alipay/openssl_base64.h"

namespace alipay {

namespace {

// What each byte is to the lenient decoder: a six-bit value, or one of these classes.
constexpr std::uint8_t kPad = 64;
constexpr std::uint8_t kIgnored = 65;
constexpr std::uint8_t kNotAscii = 66;

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint8_t value = base64_alphabet::kValues[c];
    classes[c] = value != base64_alphabet::kNotInAlphabet ? value
                 : c >= 0x80                              ? kNotAscii
                 : c == '='                               ? kPad
                                                          : kIgnored;
  }
  return classes;
}();

bool anyNotAscii(const std::uint8_t* bytes, std::size_t length) {
  unsigned high = 0;
  for (std::size_t i = 0; i < length; ++i) high |= bytes[i];
  return (high & 0x80) != 0;
}

}  // namespace

Data initWithBase64EncodedString(std::string_view text) {
  // At most three bytes per four characters, and two more for a pad's flush.
  Data out(text.size() / 4 * 3 + 3);
  std::uint8_t* at = out.data();
  std::uint32_t group = 0;
  int inGroup = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length;) {
    if (inGroup == 0) {
      // A group with a byte outside ASCII is not decoded here, so the loop below sees it.
      const std::size_t groups = base64_groups::decodeRun(bytes + i, length - i, at);
      i += groups * 4;
      at += groups * 3;
      if (i == length) break;
    }
    const std::uint8_t value = kClasses[bytes[i++]];
    if (value == kNotAscii) return {};
    if (value == kPad) {
      // What follows a pad is never decoded, but a character outside ASCII anywhere still
      // empties the result.
      if (anyNotAscii(bytes + i, length - i)) return {};
      // A pad ends the text: flush the bytes that the pending values complete.
      switch (inGroup) {
        case 1:
          *at++ = static_cast<std::uint8_t>(group << 2);
          break;
        case 2:
          *at++ = static_cast<std::uint8_t>(group >> 4);
          break;
        case 3:
          *at++ = static_cast<std::uint8_t>(group >> 10);
          *at++ = static_cast<std::uint8_t>(group >> 2);
          break;
      }
      break;
    }
    if (value == kIgnored) continue;
    group = (group << 6) | value;
    if (++inGroup == 4) {
      *at++ = static_cast<std::uint8_t>(group >> 16);
      *at++ = static_cast<std::uint8_t>(group >> 8);
      *at++ = static_cast<std::uint8_t>(group);
      group = 0;
      inGroup = 0;
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

Data dataWithBase64EncodedString(std::string_view text) {
  return initWithBase64EncodedString(text);
}

std::string base64EncodingWithLineLength(const Data& data, std::uint32_t lineLength) {
  if (lineLength == 0) return base64StringOfData(data);
  // Line feeds fall only between groups of four, at the first group that reaches the length.
  const std::size_t line = (static_cast<std::size_t>(lineLength) + 3) / 4 * 4;
  const std::size_t bytesPerLine = line / 4 * 3;
  const std::size_t groups = (data.size() + 2) / 3;
  std::string out(groups * 4 + (groups * 4 + line - 1) / line, '\0');
  char* at = out.data();
  // One call of the block coder costs more than coding a short line, so short lines are
  // coded many at a time into a scratch buffer and then copied apart.
  constexpr std::size_t kScratch = 8192;
  const std::size_t linesPerCall = kScratch / line;
  std::string scratch(linesPerCall > 0 ? std::min(linesPerCall * line, groups * 4) + 1 : 0, '\0');
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t n =
        std::min(std::max<std::size_t>(linesPerCall, 1) * bytesPerLine, data.size() - done);
    std::string_view coded;
    std::string longLine;
    if (linesPerCall > 0) {
      auto* into = reinterpret_cast<unsigned char*>(scratch.data());
      coded = std::string_view(scratch.data(), static_cast<std::size_t>(EVP_EncodeBlock(
                                                   into, data.data() + done, static_cast<int>(n))));
    } else {
      longLine = base64StringOfData(data.data() + done, n);
      coded = longLine;
    }
    done += n;
    // A short last group still writes four characters, so it may fill the line too.
    for (std::size_t from = 0; from < coded.size(); from += line) {
      const std::string_view piece = coded.substr(from, line);
      at = std::copy(piece.begin(), piece.end(), at);
      if (piece.size() == line) *at++ = '\n';
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

std::string base64Encoding(const Data& data) {
  return base64EncodingWithLineLength(data, 0);
}

}  // namespace alipay
