// RSA-SHA1 verification over OpenSSL's EVP interface, with the key read from a PEM file.
#include "payments/alipay/rsa_data_verifier.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <limits>
#include <memory>
#include <utility>

#include "payments/alipay/openssl_base64.h"
#include "payments/alipay/openssl_handles.h"
#include "payments/alipay/pem_text.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace alipay {
namespace {

// The key context that Init hands back belongs to ctx and is freed with it, so it is never freed
// on its own.
bool verifySha1(EVP_PKEY* key, const std::uint8_t* message, std::size_t messageLength,
                const std::uint8_t* signature, std::size_t signatureLength) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyCtx = nullptr;
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), &keyCtx, EVP_sha1(), nullptr, key) != 1) {
    return false;
  }
  if (EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PADDING) != 1) return false;
  // A one-byte array gives OpenSSL a non-null pointer when the message is empty; with length 0,
  // nothing is read from it.
  static const std::uint8_t noBytes[1] = {0};
  return EVP_DigestVerify(ctx.get(), signature, signatureLength, messageLength ? message : noBytes,
                          messageLength) == 1;
}

}  // namespace

RSADataVerifier::RSADataVerifier(std::string publicKey) : publicKey_(std::move(publicKey)) {}

std::string RSADataVerifier::algorithmName() const {
  return "RSA";
}

bool RSADataVerifier::verifyString(std::string_view text, std::string_view signature) const {
  // Each call writes the key file afresh and then reads it back, so a second call can change the
  // file while this one is using it.
  std::string path = (platform::documentsFolder() / "AlixPay-RSAPublicKey").string();
  // A failed write shows up as a failed read of the key below.
  platform::writeFileAtomically(path, formatPublicKey(publicKey_));
  bool verified = false;
  verifyRsaString(text, signature, path, verified);
  return verified;
}

std::string RSADataVerifier::formatPublicKey(std::string_view publicKey) {
  // The trailing line feed makes the file end in a line break, unlike the signer's private-key
  // text.
  return pemBlock("PUBLIC KEY", publicKey, 76) + "\n";
}

void verifyRsaString(std::string_view text, std::string_view signature, const std::string& keyPath,
                     bool& verified) {
  // Clearing the flag first means that every early return below reports failure.
  verified = false;
  // The text must fit the int32 length of rsaVerifyWithKeyFile, and the decoded signature must fit
  // its uint32 length.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return;
  Data signatureBytes = dataOfBase64String(signature);
  if (signatureBytes.size() > std::numeric_limits<std::uint32_t>::max()) return;
  verified = rsaVerifyWithKeyFile(reinterpret_cast<const std::uint8_t*>(text.data()),
                                  static_cast<std::int32_t>(text.size()), signatureBytes.data(),
                                  static_cast<std::uint32_t>(signatureBytes.size()), keyPath) == 1;
}

int rsaVerifyWithKeyFile(const std::uint8_t* message, std::int32_t messageLength,
                         const std::uint8_t* signature, std::uint32_t signatureLength,
                         const std::string& keyPath) {
  int result = 0;
  // If the BIO cannot be made or the file cannot be opened, nothing is read and the result stays
  // 0.
  BioPtr bio(BIO_new(BIO_s_file()));
  if (bio && BIO_read_filename(bio.get(), keyPath.c_str()) == 1) {
    // The empty pass phrase stands in for any prompt, so reading never waits for input.
    static char emptyPassPhrase[] = "";
    PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, emptyPassPhrase));
    // A key of any type other than RSA is refused. A negative length is refused too, as is a null
    // message with a non-zero length or an empty signature. Only after all of these pass is the
    // signature itself checked.
    if (key && EVP_PKEY_is_a(key.get(), "RSA") && messageLength >= 0 &&
        (message || messageLength == 0) && signature && signatureLength > 0 &&
        verifySha1(key.get(), message, static_cast<std::size_t>(messageLength), signature,
                   signatureLength)) {
      result = 1;
    }
  }
  // A failed check leaves reasons on OpenSSL's thread queue; they must not leak elsewhere.
  ERR_clear_error();
  return result;
}

}  // namespace alipay
