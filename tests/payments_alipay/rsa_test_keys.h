// RSA keys made at test time, and OpenSSL-only reference signing and verifying to check the
// signer and verifier against.
#pragma once

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace alipay_test {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::shared_ptr<EVP_PKEY>;

inline PkeyPtr makeRsaKey(unsigned bits) {
  return PkeyPtr(EVP_RSA_gen(bits), PkeyFree{});
}

// The Base64 body of a PEM block, on one line.
inline std::string pemBody(const std::string& pem) {
  std::string body;
  std::size_t start = pem.find('\n') + 1;
  std::size_t end = pem.find("-----END");
  for (std::size_t i = start; i < end; ++i) {
    if (pem[i] != '\n') body += pem[i];
  }
  return body;
}

inline std::string bioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// The PKCS#8 private key body, as the merchant's configuration holds it.
inline std::string privateKeyBody(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return pemBody(bioText(bio.get()));
}

// The SubjectPublicKeyInfo body.
inline std::string publicKeyBody(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), key);
  return pemBody(bioText(bio.get()));
}

// What `openssl dgst -sha1 -sign` gives: the SHA-1 digest signed with PKCS#1 v1.5.
inline std::vector<unsigned char> referenceSignature(EVP_PKEY* key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(message.data(), message.size(), digest, &digestLength, EVP_sha1(), nullptr);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY_sign_init(ctx.get());
  EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
  EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1());
  std::size_t length = 0;
  EVP_PKEY_sign(ctx.get(), nullptr, &length, digest, digestLength);
  std::vector<unsigned char> signature(length);
  if (EVP_PKEY_sign(ctx.get(), signature.data(), &length, digest, digestLength) != 1) return {};
  signature.resize(length);
  return signature;
}

inline bool opensslVerifies(EVP_PKEY* key, std::string_view message,
                            const std::vector<unsigned char>& signature) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(message.data(), message.size(), digest, &digestLength, EVP_sha1(), nullptr);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY_verify_init(ctx.get());
  EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
  EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1());
  return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest, digestLength) == 1;
}

inline std::string base64(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

inline std::vector<unsigned char> unbase64(std::string_view text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return {};
  std::size_t pads = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++pads;
  out.resize(static_cast<std::size_t>(n) - pads);
  return out;
}

// The signature text form of the order string: Base64 with "+", "/" and "=" percent-encoded.
inline std::string percentEncodedBase64(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (char c : base64(bytes)) {
    if (c == '+') {
      out += "%2B";
    } else if (c == '/') {
      out += "%2F";
    } else if (c == '=') {
      out += "%3D";
    } else {
      out += c;
    }
  }
  return out;
}

inline std::string percentDecodedBase64(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      std::string code = text.substr(i + 1, 2);
      out += code == "2B" ? '+' : code == "2F" ? '/' : '=';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A well-formed RSA key whose private exponent does not match its modulus: it reads but
// fails the key check.
inline std::string inconsistentPrivateKeyBody(EVP_PKEY* good) {
  const char* names[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
                         OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
                         OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                         OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
  std::vector<BIGNUM*> numbers;
  for (const char* name : names) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(good, name, &number);
    if (std::string_view(name) == OSSL_PKEY_PARAM_RSA_D) BN_add_word(number, 2);
    OSSL_PARAM_BLD_push_BN(build.get(), name, number);
    numbers.push_back(number);
  }
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build.get());
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* bad = nullptr;
  EVP_PKEY_fromdata_init(ctx.get());
  EVP_PKEY_fromdata(ctx.get(), &bad, EVP_PKEY_KEYPAIR, params);
  OSSL_PARAM_free(params);
  for (BIGNUM* number : numbers) BN_free(number);
  std::string body = bad ? privateKeyBody(bad) : std::string();
  EVP_PKEY_free(bad);
  return body;
}

}  // namespace alipay_test
