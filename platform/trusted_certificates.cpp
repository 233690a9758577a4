// One X509_STORE per process: the system's CA folder is looked up by hash as peers need it, so
// building the store reads no certificate, and the extra certificates are added to it in place.
#include "platform/trusted_certificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <mutex>
#include <utility>

#include "platform/process.h"

namespace platform {
namespace {

constexpr const char* kSystemFolder = "/etc/ssl/certs";

X509_STORE* newSystemStore() {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  // A missing folder leaves a store that trusts only what is added to it.
  X509_STORE_load_path(store, kSystemFolder);
  return store;
}

TrustStore shareOf(X509_STORE* store) {
  if (store == nullptr || X509_STORE_up_ref(store) != 1) return TrustStore();
  return TrustStore(store);
}

struct ProcessTrust {
  std::once_flag built;
  X509_STORE* store = nullptr;

  X509_STORE* get() {
    std::call_once(built, [this] { store = newSystemStore(); });
    return store;
  }
  ProcessTrust() = default;
  ProcessTrust(const ProcessTrust&) = delete;
  ProcessTrust& operator=(const ProcessTrust&) = delete;
  ~ProcessTrust() { X509_STORE_free(store); }
};

}  // namespace

void TrustStoreRelease::operator()(x509_store_st* store) const {
  X509_STORE_free(store);
}

void addTrustedCertificatePem(std::string pem) {
  if (!Process::exists()) return;
  X509_STORE* store = Process::current().shared<ProcessTrust>().get();
  if (store == nullptr) return;
  using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    // Adding a certificate that is already there is no error worth reporting.
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
  }
  // The end of the text leaves a "no start line" entry that later TLS work on this thread
  // must not mistake for its own.
  ERR_clear_error();
}

TrustStore trustedCertificateStore() {
  if (Process::exists()) return shareOf(Process::current().shared<ProcessTrust>().get());
  static X509_STORE* const withoutProcess = newSystemStore();
  return shareOf(withoutProcess);
}

}  // namespace platform
