// RSA private keys that were read and passed their check, kept in memory for the life of the
// process so that signing again with the same key text skips the costly check. Entries are
// found by the SHA-256 digest of the key text; the text itself is never kept.
#pragma once

#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string_view>

namespace alipay {

using SharedPkey = std::shared_ptr<EVP_PKEY>;

// The key remembered for `keyText`; otherwise what `readAndCheck` gives, remembered when it is
// a key (so it must give only keys that passed their check) and never when it is null. Safe to
// call from any thread; `readAndCheck` runs outside the cache's lock.
SharedPkey checkedKeyFor(std::string_view keyText, const std::function<SharedPkey()>& readAndCheck);

}  // namespace alipay
