// The lenient Base64 decoder and the line-breaking encoder for byte data.
#include "payments/alipay/base64_additions.h"

#include <algorithm>

#include "payments/alipay/base64_alphabet.h"
#include "payments/alipay/openssl_base64.h"

namespace alipay {

using base64_alphabet::kNotInAlphabet;
using base64_alphabet::kValues;

Data initWithBase64EncodedString(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return {};
  }
  Data out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int inGroup = 0;
  for (unsigned char c : text) {
    if (c == '=') {
      // A pad ends the text: flush the bytes that the pending values complete.
      switch (inGroup) {
        case 1:
          out.push_back(static_cast<std::uint8_t>(group << 2));
          break;
        case 2:
          out.push_back(static_cast<std::uint8_t>(group >> 4));
          break;
        case 3:
          out.push_back(static_cast<std::uint8_t>(group >> 10));
          out.push_back(static_cast<std::uint8_t>(group >> 2));
          break;
      }
      return out;
    }
    std::uint8_t value = kValues[c];
    if (value == kNotInAlphabet) continue;
    group = (group << 6) | value;
    if (++inGroup == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      inGroup = 0;
    }
  }
  return out;
}

Data dataWithBase64EncodedString(std::string_view text) {
  return initWithBase64EncodedString(text);
}

std::string base64EncodingWithLineLength(const Data& data, std::uint32_t lineLength) {
  std::string plain = base64StringOfData(data);
  if (lineLength == 0) return plain;
  // Line feeds fall only between groups of four, at the first group that reaches the length.
  const std::size_t line = (static_cast<std::size_t>(lineLength) + 3) / 4 * 4;
  std::string out;
  out.reserve(plain.size() + plain.size() / line + 1);
  for (std::size_t at = 0; at < plain.size(); at += line) {
    std::size_t n = std::min(line, plain.size() - at);
    out.append(plain, at, n);
    if (n == line) out += '\n';
  }
  return out;
}

std::string base64Encoding(const Data& data) {
  return base64EncodingWithLineLength(data, 0);
}

}  // namespace alipay
