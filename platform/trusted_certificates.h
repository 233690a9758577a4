// Certificates that the current process trusts beyond the system's CA bundle, for example the
// local sandbox's self-signed one. Verification itself is never switched off.
#pragma once

#include <string>

namespace platform {

// Adds a PEM certificate to the current process's trust; ignored when no process exists.
void addTrustedCertificatePem(std::string pem);

// The PEM texts that HTTPS peers are checked against: the system bundle followed by the
// extra certificates. Empty when no extra certificate was added, so that the system's own
// defaults apply unchanged.
std::string trustedCertificateBundle();

}  // namespace platform
