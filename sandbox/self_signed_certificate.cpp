// Key and certificate generation for the sandbox's TLS server.
#include "sandbox/self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include "platform/host_routes.h"

namespace sandbox {
namespace {

constexpr unsigned kKeyBits = 2048;  // the least that Debian's default TLS security level takes
// Seven days, which is 604800 seconds.
constexpr long kValiditySeconds = 7L * 24 * 60 * 60;

// Builds one extension from OpenSSL configuration text, with this certificate as both issuer and
// subject; the "hash" key identifier needs that. X509_add_ext stores its own copy, so the built
// extension is freed either way.
bool addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

bool setRandomSerial(X509* certificate) {
  // Sixteen random bytes make a 128-bit serial.
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  // Clearing the top bit means the DER integer needs no leading zero byte and stays at 16 bytes.
  bytes[0] &= 0x7f;  // serial numbers are positive
  BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
  if (number == nullptr) return false;
  // Writes into the certificate's own serial field rather than allocating a new one.
  bool set = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
  BN_free(number);
  return set;
}

// The certificate's subjectAltName: the loopback always, and the asked-for host.
std::string alternativeNames(const std::string& hostName) {
  std::string names = "IP:127.0.0.1,DNS:localhost";
  if (hostName.empty() || hostName == "127.0.0.1" || hostName == "localhost") return names;
  // An address is checked against IP entries only, a name against DNS entries only.
  ASN1_OCTET_STRING* address = a2i_IPADDRESS(hostName.c_str());
  names += (address != nullptr ? ",IP:" : ",DNS:") + hostName;
  ASN1_OCTET_STRING_free(address);
  return names;
}

}  // namespace

std::optional<SelfSignedCertificate> makeSelfSignedCertificate(const std::string& hostName) {
  // The name goes into OpenSSL's configuration syntax, where a comma would start another entry.
  if (!hostName.empty() && !platform::isPlainHostName(hostName)) return std::nullopt;
  // Both handles free their objects on every return; a null from either creation is caught just
  // below.
  std::shared_ptr<EVP_PKEY> key(EVP_RSA_gen(kKeyBits), &EVP_PKEY_free);
  std::shared_ptr<X509> certificate(X509_new(), &X509_free);
  if (!key || !certificate) return std::nullopt;
  X509* cert = certificate.get();

  X509_NAME* name = X509_get_subject_name(cert);
  // The && chain stops at the first failing step. Version 2 means X.509 v3. The validity starts a
  // minute back. Issuer and subject are the same name. The public key is set before the key
  // identifier that hashes it. CA:TRUE with keyCertSign lets a client trust this certificate
  // itself as a root. Every extension is added before signing, so the signature covers them all.
  bool ok =
      X509_set_version(cert, 2) == 1 && setRandomSerial(cert) &&
      X509_gmtime_adj(X509_getm_notBefore(cert), -60) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds) != nullptr &&
      X509_set_pubkey(cert, key.get()) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                 0) == 1 &&
      X509_set_issuer_name(cert, name) == 1 &&
      addExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
      addExtension(cert, NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign") &&
      addExtension(cert, NID_ext_key_usage, "serverAuth") &&
      addExtension(cert, NID_subject_alt_name, alternativeNames(hostName).c_str()) &&
      addExtension(cert, NID_subject_key_identifier, "hash") &&
      X509_sign(cert, key.get(), EVP_sha256()) > 0;
  if (!ok) return std::nullopt;

  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  // The PEM text goes into a memory buffer.
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return std::nullopt;
  char* data = nullptr;
  // data points into the BIO's buffer, so it is copied into the string before the BIO is freed on
  // return.
  long length = BIO_get_mem_data(bio.get(), &data);
  if (length <= 0 || data == nullptr) return std::nullopt;

  // The key and certificate handles move into the result, so the caller owns them.
  return SelfSignedCertificate{std::move(key), std::move(certificate),
                               std::string(data, static_cast<size_t>(length))};
}

}  // namespace sandbox
