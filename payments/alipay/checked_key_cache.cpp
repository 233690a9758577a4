// The checked-key cache: a few entries behind one lock.
#include "payments/alipay/checked_key_cache.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace alipay {
namespace {

using Digest = std::array<std::uint8_t, 32>;

std::optional<Digest> digestOf(std::string_view text) {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

class Cache {
 public:
  // A process holds one merchant key; the bound only keeps stray texts from piling up.
  static constexpr std::size_t kCapacity = 8;

  Cache() {
    // The cache must be torn down before OpenSSL's own clean-up at exit, which runs in
    // reverse order of registration.
    OPENSSL_init_crypto(0, nullptr);
  }

  SharedPkey find(const Digest& digest) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.first == digest; });
    return it == entries_.end() ? nullptr : it->second;
  }

  void remember(const Digest& digest, SharedPkey key) {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      if (entry.first == digest) {
        entry.second = std::move(key);
        return;
      }
    }
    if (entries_.size() == kCapacity) entries_.erase(entries_.begin());
    entries_.emplace_back(digest, std::move(key));
  }

 private:
  using Entry = std::pair<Digest, SharedPkey>;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

SharedPkey checkedKeyFor(std::string_view keyText,
                         const std::function<SharedPkey()>& readAndCheck) {
  auto digest = digestOf(keyText);
  if (digest) {
    if (SharedPkey known = cache().find(*digest)) return known;
  }
  SharedPkey key = readAndCheck();
  if (key && digest) cache().remember(*digest, key);
  return key;
}

}  // namespace alipay
