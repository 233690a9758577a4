// Digest texts over OpenSSL's EVP interface.
#include "payments/wechat/digest_hex.h"

#include <openssl/evp.h>

namespace wechat {

std::string digestHex(DigestKind kind, std::string_view bytes, HexCase hexCase) {
  // Any kind other than md5 selects SHA-1.
  const EVP_MD* md = kind == DigestKind::md5 ? EVP_md5() : EVP_sha1();
  // EVP_MAX_MD_SIZE covers both digests: MD5 writes 16 bytes and SHA-1 writes 20.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr) != 1) return {};
  const char* digits = hexCase == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // The high nibble goes first, so byte 0x3A becomes "3A" in upper case and "3a" in lower case.
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace wechat
