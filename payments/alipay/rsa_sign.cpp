// RSA-SHA1 signing over OpenSSL's EVP interface.
#include "payments/alipay/rsa_sign.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <climits>
#include <memory>

#include "payments/alipay/checked_key_cache.h"
#include "payments/alipay/openssl_handles.h"
#include "platform/system_log.h"

namespace alipay {
namespace {

// Only an RSA key counts; an empty pass phrase keeps OpenSSL from ever prompting.
PkeyPtr readRsaPrivateKey(BIO* bio) {
  static char emptyPassPhrase[] = "";
  PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, emptyPassPhrase) : nullptr);
  // A key of another type is dropped, so the RSA padding setup in signSha1 only ever sees RSA
  // keys.
  if (key && !EVP_PKEY_is_a(key.get(), "RSA")) key.reset();
  return key;
}

// EVP_PKEY_check runs OpenSSL's consistency check of the private key. A context that cannot be
// made counts as a failed check.
bool keyChecks(EVP_PKEY* key) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  return ctx && EVP_PKEY_check(ctx.get()) == 1;
}

bool signSha1(EVP_PKEY* key, const std::uint8_t* message, std::size_t messageLength,
              Data& signature, std::uint32_t& signatureLength) {
  // The key size is the modulus length in bytes; a 2048-bit key gives 256, which is exactly the
  // length of a PKCS#1 v1.5 signature.
  int size = EVP_PKEY_get_size(key);
  if (size <= 0) return false;
  signature.assign(static_cast<std::size_t>(size), 0);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyCtx = nullptr;
  if (!ctx || EVP_DigestSignInit(ctx.get(), &keyCtx, EVP_sha1(), nullptr, key) != 1) return false;
  // RSA_PKCS1_PADDING selects PKCS#1 v1.5, the signature form that the verifier expects.
  if (EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PADDING) != 1) return false;
  static const std::uint8_t noBytes[1] = {0};
  // On entry, length is the buffer's capacity; EVP_DigestSign replaces it with the number of bytes
  // written, which is never more than size.
  std::size_t length = signature.size();
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, messageLength ? message : noBytes,
                     messageLength) != 1) {
    return false;
  }
  signatureLength = static_cast<std::uint32_t>(length);
  return true;
}

// A null message is only allowed with length 0, and a negative length is always refused.
bool messageUsable(const std::uint8_t* message, std::int32_t messageLength) {
  return messageLength >= 0 && (message || messageLength == 0);
}

// Reads and checks the key; logs when none can be read. Null when either step fails.
PkeyPtr readCheckedKey(BIO* bio, const std::uint8_t* message, std::int32_t messageLength) {
  PkeyPtr key = readRsaPrivateKey(bio);
  if (!key) {
    platform::log("rsa_private read error : private key is NULL");
    return nullptr;
  }
  // The message is tested before the key check, so an unusable message gives null without checking
  // the key; in the text path, that null result is not kept.
  if (!messageUsable(message, messageLength) || !keyChecks(key.get())) return nullptr;
  return key;
}

// Gives 1 or 0, and leaves the signature alone when it gives 0.
int signWith(EVP_PKEY* key, const std::uint8_t* message, std::int32_t messageLength,
             Data& signature, std::uint32_t& signatureLength) {
  return key && messageUsable(message, messageLength) &&
                 signSha1(key, message, static_cast<std::size_t>(messageLength), signature,
                          signatureLength)
             ? 1
             : 0;
}

}  // namespace

int rsaSignWithKeyFile(const std::uint8_t* message, std::int32_t messageLength, Data& signature,
                       std::uint32_t& signatureLength, const std::string& keyPath) {
  BioPtr bio(BIO_new(BIO_s_file()));
  // A file that cannot be opened leaves a null BIO. readCheckedKey then finds no key and logs it,
  // as it does for an unreadable file.
  if (bio && BIO_read_filename(bio.get(), keyPath.c_str()) != 1) bio.reset();
  PkeyPtr key = readCheckedKey(bio.get(), message, messageLength);
  int result = signWith(key.get(), message, messageLength, signature, signatureLength);
  // Failures leave reasons on OpenSSL's thread queue; they must not leak into later calls.
  ERR_clear_error();
  return result;
}

int rsaSignWithKeyText(const std::uint8_t* message, std::int32_t messageLength, Data& signature,
                       std::uint32_t& signatureLength, std::string_view keyPem) {
  // Only this lambda reads and checks the key; a key that passes is handed back as shared
  // ownership.
  SharedPkey key = checkedKeyFor(keyPem, [&]() -> SharedPkey {
    // A text too long for OpenSSL's length type cannot be read at all.
    if (keyPem.size() > static_cast<std::size_t>(INT_MAX)) {
      platform::log("rsa_private read error : private key is NULL");
      return nullptr;
    }
    // The memory BIO reads keyPem in place. The BIO is freed when the lambda returns, before
    // keyPem can go away.
    BioPtr bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    // The owned key moves into a shared_ptr whose deleter is EVP_PKEY_free, so the memory copy and
    // the caller can both hold it.
    return SharedPkey(readCheckedKey(bio.get(), message, messageLength).release(), EVP_PKEY_free);
  });
  // A key that was remembered skips readCheckedKey, so signWith tests the message again for every
  // call.
  int result = signWith(key.get(), message, messageLength, signature, signatureLength);
  ERR_clear_error();
  return result;
}

}  // namespace alipay
