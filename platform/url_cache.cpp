#include "platform/url_cache.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace platform {
namespace {
struct SharedCacheSlot {
  std::shared_ptr<UrlCache> cache =
      std::make_shared<UrlCache>(512 * 1024, 10 * 1024 * 1024, "default-url-cache");
};
}  // namespace

UrlCache::UrlCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity),
      diskCapacity_(diskCapacity),
      diskPath_(std::move(diskPath)) {}

UrlCache& UrlCache::shared() {
  return *Process::current().shared<SharedCacheSlot>().cache;
}

void UrlCache::setShared(std::shared_ptr<UrlCache> cache) {
  Process::current().shared<SharedCacheSlot>().cache = std::move(cache);
}

std::filesystem::path UrlCache::diskFolder() const {
  return cachesFolder() / diskPath_;
}

std::filesystem::path UrlCache::fileFor(const std::string& url) const {
  return diskFolder() / std::to_string(std::hash<std::string>{}(url));
}

void UrlCache::storeResponse(const std::string& url, const std::string& body) {
  std::lock_guard lock(mutex_);
  if (body.size() <= memoryCapacity_) {
    if (auto it = memory_.find(url); it != memory_.end()) {
      memoryUsage_ -= it->second.size();
      order_.remove(url);
    }
    memory_[url] = body;
    order_.push_back(url);
    memoryUsage_ += body.size();
    evictMemory();
  }
  if (body.size() <= diskCapacity_) {
    writeFileAtomically(fileFor(url), body);
    evictDisk();
  }
}

std::optional<std::string> UrlCache::cachedResponse(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (auto it = memory_.find(url); it != memory_.end()) return it->second;
  return readFile(fileFor(url));
}

void UrlCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  memory_.clear();
  order_.clear();
  memoryUsage_ = 0;
  std::error_code ignored;
  std::filesystem::remove_all(diskFolder(), ignored);
}

std::uint64_t UrlCache::currentMemoryUsage() {
  std::lock_guard lock(mutex_);
  return memoryUsage_;
}

std::uint64_t UrlCache::currentDiskUsage() {
  std::lock_guard lock(mutex_);
  std::uint64_t total = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(diskFolder(), ec)) {
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  }
  return total;
}

void UrlCache::evictMemory() {
  while (memoryUsage_ > memoryCapacity_ && !order_.empty()) {
    auto it = memory_.find(order_.front());
    memoryUsage_ -= it->second.size();
    memory_.erase(it);
    order_.pop_front();
  }
}

void UrlCache::evictDisk() {
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> files;
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(diskFolder(), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    files.push_back(entry);
    total += entry.file_size(ec);
  }
  if (total <= diskCapacity_) return;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    std::error_code e;
    return a.last_write_time(e) < b.last_write_time(e);
  });
  for (const auto& file : files) {
    if (total <= diskCapacity_) break;
    total -= file.file_size(ec);
    std::filesystem::remove(file.path(), ec);
  }
}

}  // namespace platform
