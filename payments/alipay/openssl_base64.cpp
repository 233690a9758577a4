// Base64 over OpenSSL's block encoder and decoder.
#include "payments/alipay/openssl_base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace alipay {

std::string base64StringOfData(const std::uint8_t* bytes, std::size_t length) {
  // EVP_EncodeBlock takes an int count; whole groups of three keep the chunks joinable.
  constexpr std::size_t kChunk = 3 * (1u << 28);
  std::string out;
  out.reserve((length + 2) / 3 * 4 + 1);
  for (std::size_t done = 0; done < length;) {
    std::size_t n = std::min(kChunk, length - done);
    std::size_t at = out.size();
    out.resize(at + (n + 2) / 3 * 4 + 1);
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes + done,
                                  static_cast<int>(n));
    out.resize(at + static_cast<std::size_t>(written));
    done += n;
  }
  return out;
}

Data dataOfBase64String(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  Data out(text.size() / 4 * 3 + 3);
  int decoded = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (decoded < 0) return {};
  // EVP_DecodeBlock counts the zero bytes that pads stand for.
  std::size_t pads = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++pads;
  if (pads > static_cast<std::size_t>(decoded)) return {};
  out.resize(static_cast<std::size_t>(decoded) - pads);
  return out;
}

}  // namespace alipay
