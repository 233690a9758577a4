// A throw-away server identity for the local sandbox: an RSA key and a self-signed
// certificate for 127.0.0.1, localhost and one more host if asked, made fresh in memory.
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

// `hostName`, when not empty, is named too: a DNS name, or an IP address text. None when it
// is not a plain host name (platform::isPlainHostName) or OpenSSL fails to make the key or
// the certificate.
std::optional<SelfSignedCertificate> makeSelfSignedCertificate(const std::string& hostName = {});

}  // namespace sandbox
