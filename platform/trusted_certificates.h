// Certificates that HTTPS peers are checked against: the system's CA folder plus the extra
// certificates given to the current process, for example the local sandbox's self-signed one.
// Verification itself is never switched off.
#pragma once

#include <memory>
#include <string>

struct x509_store_st;

namespace platform {

// Adds a PEM certificate to the current process's trust, also for requests already under
// way; ignored when no process exists or the text holds no certificate.
void addTrustedCertificatePem(std::string pem);

struct TrustStoreRelease {
  void operator()(x509_store_st* store) const;
};
// One shared reference to the trust store (an OpenSSL X509_STORE).
using TrustStore = std::unique_ptr<x509_store_st, TrustStoreRelease>;

// The store of the current process, built on first use and shared by every request (it is
// safe to use from several threads at once); without a process, one store of the system's
// certificates alone.
TrustStore trustedCertificateStore();

}  // namespace platform
