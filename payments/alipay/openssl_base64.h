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

// The bytes of a Base64 text: three per four characters, less one for each "=" at the very
// end of the text. Empty data when OpenSSL rejects the text (a character outside the
// alphabet, a length that is not a multiple of four) or when the pads outnumber the bytes.
Data dataOfBase64String(std::string_view text);

}  // namespace alipay
