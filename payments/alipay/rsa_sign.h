// RSA-SHA1 (PKCS#1 v1.5) signing with a PEM private key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "payments/alipay/data.h"

namespace alipay {

// Signs the SHA-1 digest of the message with the RSA private key in the PEM file at
// `keyPath`. `signature` is resized to the key's modulus size; on success it holds the
// signature in its first `signatureLength` bytes. Gives 1 on success, 0 on failure; logs
// when no key can be read.
int rsaSignWithKeyFile(const std::uint8_t* message, std::int32_t messageLength, Data& signature,
                       std::uint32_t& signatureLength, const std::string& keyPath);

// The same, with the PEM text handed over from memory, so the key never touches the disk.
// A key that was read and passed its check is remembered in memory for the life of the
// process (by a digest of `keyPem`), so later signings with the same text skip the read and
// the check; a key that fails either is read and checked again every time, and one that cannot
// be read is logged again every time.
int rsaSignWithKeyText(const std::uint8_t* message, std::int32_t messageLength, Data& signature,
                       std::uint32_t& signatureLength, std::string_view keyPem);

}  // namespace alipay
