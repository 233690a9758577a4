// Checks RSA-SHA1 (PKCS#1 v1.5) signatures, given as Base64 text, under an RSA public key.
// The key reaches OpenSSL through the file "AlixPay-RSAPublicKey" in the Documents folder,
// rewritten at every verification, so two verifiers must not run at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "payments/alipay/data_verifier.h"

namespace alipay {

class RSADataVerifier : public DataVerifier {
 public:
  // `publicKey` is the Base64 body of a PEM public-key block (X.509 SubjectPublicKeyInfo),
  // on one line or broken into lines; the verifier keeps its own copy.
  explicit RSADataVerifier(std::string publicKey);

  // "RSA".
  std::string algorithmName() const override;
  bool verifyString(std::string_view text, std::string_view signature) const override;

  // The PEM text of a key body: lines of 76 characters, CR and LF dropped, and a line feed
  // after the end line.
  static std::string formatPublicKey(std::string_view publicKey);

 private:
  std::string publicKey_;
};

// Sets `verified` to whether `signature` (Base64 text) is an RSA-SHA1 signature of the
// UTF-8 bytes of `text` under the PEM public key in the file at `keyPath`.
void verifyRsaString(std::string_view text, std::string_view signature, const std::string& keyPath,
                     bool& verified);

// 1 when `signature` is an RSA-SHA1 signature of the message under the PEM public key in
// the file at `keyPath`, else 0.
int rsaVerifyWithKeyFile(const std::uint8_t* message, std::int32_t messageLength,
                         const std::uint8_t* signature, std::uint32_t signatureLength,
                         const std::string& keyPath);

}  // namespace alipay
