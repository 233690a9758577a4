// Base64 over OpenSSL's block encoder and decoder (RFC 4648 alphabet, "=" padding, no line
// breaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "payments/alipay/data.h"

namespace alipay {

// The Base64 text of the bytes.
std::string base64StringOfData(const std::uint8_t* bytes, std::size_t length);
inline std::string base64StringOfData(const Data& data) {
  return base64StringOfData(data.data(), data.size());
}

// The bytes of a Base64 text by OpenSSL's block decoder. The decoder first drops leading
// spaces and tabs, then trailing spaces, tabs, CR, LF and "-" for as long as more than three
// characters remain. What is left must be a multiple of four characters, each in the alphabet
// or "=" (a "=" anywhere stands for six zero bits). The result is three bytes per four
// characters left, less one for each "=" at the end of what is left. Empty data when the
// decoder refuses the text, when the pads outnumber the bytes, or when the text is longer
// than INT_MAX bytes.
Data dataOfBase64String(std::string_view text);

}  // namespace alipay
