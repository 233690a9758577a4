// RSA private keys that were read and passed their check, kept in memory for the life of the
// process so that signing again with the same key text skips the costly check. Entries are
// found by the SHA-256 digest of the key text; the text itself is never kept.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string_view>

namespace alipay {

using SharedPkey = std::shared_ptr<EVP_PKEY>;

// The key remembered for `keyText`, or null. Safe to call from any thread.
SharedPkey findCheckedKey(std::string_view keyText);

// Remembers `key`, read from `keyText` and checked by the caller. Only keys that passed
// their check belong here. Safe to call from any thread.
void rememberCheckedKey(std::string_view keyText, SharedPkey key);

}  // namespace alipay
