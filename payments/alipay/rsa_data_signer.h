// The order signer: RSA with SHA-1 under the merchant's private key, giving the signature
// as percent-encoded Base64 text ready to go into the order string.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "payments/alipay/data_signer.h"

namespace alipay {

class RSADataSigner : public DataSigner {
 public:
  // `privateKey` is the Base64 body of a PKCS#8 RSA private key, on one line or broken into
  // lines; the signer keeps its own copy.
  explicit RSADataSigner(std::string privateKey);
  ~RSADataSigner() override;
  RSADataSigner(const RSADataSigner&) = delete;
  RSADataSigner& operator=(const RSADataSigner&) = delete;

  // "RSA".
  std::string algorithmName() const override;
  // The percent-encoded Base64 signature of `text` (up to its first zero byte), or nothing
  // when no key can be read, the key fails its check or signing fails. A key that passed its
  // check once in this process, under any signer, is not read or checked again.
  std::optional<std::string> signString(std::string_view text) const override;

  // The PEM text of a key body: lines of 79 characters, CR and LF dropped, and no line feed
  // after the end line.
  static std::string formatPrivateKey(std::string_view privateKey);
  // Every byte outside the RFC 3986 unreserved set as "%XX" (upper-case hex).
  static std::string urlEncodedString(std::string_view text);

 private:
  std::string privateKey_;
};

// A signer for the merchant's private key (see RSADataSigner).
std::unique_ptr<DataSigner> rsaSignerWithPrivateKey(std::string privateKey);

}  // namespace alipay
