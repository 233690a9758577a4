/*
 * Wraps a Base64 key body in PEM begin and end lines, breaking it every lineLength characters; for
 * example, 158 characters at 79 give two full lines and then an empty line.
 */
#include "payments/alipay/pem_text.h"

namespace alipay {

std::string pemBlock(std::string_view label, std::string_view body, std::size_t lineLength) {
  std::string out = "-----BEGIN " + std::string(label) + "-----\n";
  out.reserve(out.size() * 2 + body.size() + body.size() / lineLength + 4);
  std::size_t count = 0;
  for (char c : body) {
    if (c == '\r' || c == '\n') continue;
    out += c;
    if (++count == lineLength) {
      out += '\n';
      count = 0;
    }
  }
  out += "\n-----END " + std::string(label) + "-----";
  return out;
}

}  // namespace alipay
