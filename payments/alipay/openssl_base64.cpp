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

namespace {

bool leadingBlank(char c) {
  return c == ' ' || c == '\t';
}

bool trailingNoise(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-';
}

// The part of the text that EVP_DecodeBlock decodes: it drops leading blanks, then trailing
// blanks, line ends and "-" for as long as more than three characters remain.
std::string_view trimmedAsDecoded(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && leadingBlank(text[start])) ++start;
  text.remove_prefix(start);
  while (text.size() > 3 && trailingNoise(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Data dataOfBase64String(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  Data out(text.size() / 4 * 3 + 3);
  int decoded = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (decoded < 0) return {};
  // EVP_DecodeBlock counts the zero bytes that pads stand for.
  const std::string_view decodedText = trimmedAsDecoded(text);
  std::size_t pads = 0;
  for (auto it = decodedText.rbegin(); it != decodedText.rend() && *it == '='; ++it) ++pads;
  if (pads > static_cast<std::size_t>(decoded)) return {};
  out.resize(static_cast<std::size_t>(decoded) - pads);
  return out;
}

}  // namespace alipay
