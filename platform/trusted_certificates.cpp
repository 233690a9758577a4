// The process-wide list of extra trusted certificates and the CA bundle made from it.
#include "platform/trusted_certificates.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

struct TrustedCertificates {
  std::mutex mutex;
  std::vector<std::string> extra;
  // Built on first use after a change; the system bundle is read once per process.
  std::optional<std::string> systemBundle;
  std::string combined;
  bool combinedValid = false;
};

}  // namespace

void addTrustedCertificatePem(std::string pem) {
  if (!Process::exists()) return;
  auto& trusted = Process::current().shared<TrustedCertificates>();
  std::lock_guard lock(trusted.mutex);
  trusted.extra.push_back(std::move(pem));
  trusted.combinedValid = false;
}

std::string trustedCertificateBundle() {
  if (!Process::exists()) return {};
  auto& trusted = Process::current().shared<TrustedCertificates>();
  std::lock_guard lock(trusted.mutex);
  if (trusted.extra.empty()) return {};
  if (!trusted.combinedValid) {
    if (!trusted.systemBundle) trusted.systemBundle = readFile(kSystemBundle).value_or("");
    std::string combined = *trusted.systemBundle;
    for (const auto& pem : trusted.extra) {
      if (!combined.empty() && combined.back() != '\n') combined += '\n';
      combined += pem;
    }
    trusted.combined = std::move(combined);
    trusted.combinedValid = true;
  }
  return trusted.combined;
}

}  // namespace platform
