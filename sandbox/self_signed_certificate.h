// A throw-away server identity for the local sandbox: an RSA key and a self-signed
// certificate for 127.0.0.1 and localhost, made fresh in memory.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>

namespace sandbox {

struct SelfSignedCertificate {
  std::shared_ptr<EVP_PKEY> key;
  std::shared_ptr<X509> certificate;
  std::string certificatePem;
};

// None when OpenSSL fails to make the key or the certificate.
std::optional<SelfSignedCertificate> makeSelfSignedCertificate();

}  // namespace sandbox
