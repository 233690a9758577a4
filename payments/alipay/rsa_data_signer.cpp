// The order signer. The key goes to OpenSSL from memory: a private key is never written to
// disk in the clear.
#include "payments/alipay/rsa_data_signer.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "payments/alipay/openssl_base64.h"
#include "payments/alipay/pem_text.h"
#include "payments/alipay/rsa_sign.h"
#include "platform/url.h"

namespace alipay {
namespace {

// OPENSSL_cleanse overwrites the bytes in a way the compiler may not drop as a dead store.
void wipe(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
}

}  // namespace

RSADataSigner::RSADataSigner(std::string privateKey) : privateKey_(std::move(privateKey)) {}

// The key text is overwritten before its memory goes back to the allocator.
RSADataSigner::~RSADataSigner() {
  wipe(privateKey_);
}

std::string RSADataSigner::algorithmName() const {
  return "RSA";
}

std::optional<std::string> RSADataSigner::signString(std::string_view text) const {
  // Only the bytes before the first zero byte are signed, as with a C string.
  std::string_view message = text.substr(0, text.find('\0'));
  // rsaSignWithKeyText takes an int32 length, so a longer message is refused before the key is
  // formatted.
  if (message.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  // The PEM text is rebuilt for each call and wiped right after signing, whether or not signing
  // succeeded.
  std::string pem = formatPrivateKey(privateKey_);
  Data signature;
  std::uint32_t signatureLength = 0;
  int signed_ = rsaSignWithKeyText(reinterpret_cast<const std::uint8_t*>(message.data()),
                                   static_cast<std::int32_t>(message.size()), signature,
                                   signatureLength, pem);
  wipe(pem);
  if (signed_ != 1) return std::nullopt;
  // The signature fills the first signatureLength bytes; the Base64 characters '+', '/' and '='
  // fall outside the unreserved set and become %2B, %2F and %3D.
  return urlEncodedString(base64StringOfData(signature.data(), signatureLength));
}

std::string RSADataSigner::formatPrivateKey(std::string_view privateKey) {
  return pemBlock("PRIVATE KEY", privateKey, 79);
}

std::string RSADataSigner::urlEncodedString(std::string_view text) {
  return platform::percentEncode(text);
}

std::unique_ptr<DataSigner> rsaSignerWithPrivateKey(std::string privateKey) {
  return std::make_unique<RSADataSigner>(std::move(privateKey));
}

}  // namespace alipay
