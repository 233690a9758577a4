/*
 * Keeps response bodies by URL in two places: an in-memory map whose entries are dropped in the
 * order they were stored, and files in the disk folder named by a hash of the URL, each file
 * beginning with the URL and a newline. storeResponse first drops any older copy from both places,
 * then keeps the body wherever it fits and trims that store back under its capacity.
 * cachedResponse looks in memory first, then reads the file and accepts it only when its first
 * line is the same URL. Each instance guards its state with its own mutex. One per-process slot
 * holds the shared cache and keeps every cache it replaced alive.
 */
#include "platform/url_cache.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace platform {
namespace {
// The default shared cache keeps 512 KiB in memory and 10 MiB on disk, in the "default-url-cache"
// folder.
struct SharedCacheSlot {
  std::mutex mutex;
  std::shared_ptr<UrlCache> cache =
      std::make_shared<UrlCache>(512 * 1024, 10 * 1024 * 1024, "default-url-cache");
  // A replaced cache may still be in use on another thread; it lives as long as the process.
  std::vector<std::shared_ptr<UrlCache>> replaced;
};

// Every regular file of a folder with its size; errors while listing end the list.
std::vector<std::pair<std::filesystem::directory_entry, std::uint64_t>> filesOf(
    const std::filesystem::path& folder) {
  std::vector<std::pair<std::filesystem::directory_entry, std::uint64_t>> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // An error while listing ends the loop, so a missing folder gives an empty list.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    // Folders and other non-regular entries are not counted.
    if (!it->is_regular_file(sizeError)) continue;
    std::uint64_t size = it->file_size(sizeError);
    // A file whose size cannot be read is left out, so eviction never removes it.
    if (!sizeError) files.emplace_back(*it, size);
  }
  return files;
}
}  // namespace

UrlCache::UrlCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity),
      diskCapacity_(diskCapacity),
      diskPath_(std::move(diskPath)) {}

UrlCache& UrlCache::shared() {
  auto& slot = Process::current().shared<SharedCacheSlot>();
  std::lock_guard lock(slot.mutex);
  // The reference stays valid after the lock is released, because setShared keeps the old cache
  // alive in `replaced`.
  return *slot.cache;
}

void UrlCache::setShared(std::shared_ptr<UrlCache> cache) {
  auto& slot = Process::current().shared<SharedCacheSlot>();
  std::lock_guard lock(slot.mutex);
  slot.replaced.push_back(std::move(slot.cache));
  slot.cache = std::move(cache);
}

std::filesystem::path UrlCache::diskFolder() const {
  return cachesFolder() / diskPath_;
}

std::filesystem::path UrlCache::fileFor(const std::string& url) const {
  // The name is the decimal std::hash of the URL, so two URLs can share one file; the URL header
  // written with the body tells them apart.
  return diskFolder() / std::to_string(std::hash<std::string>{}(url));
}

void UrlCache::storeResponse(const std::string& url, const std::string& body) {
  std::lock_guard lock(mutex_);
  // An older answer for the URL never outlives a newer one, even one too large to keep.
  if (auto it = memory_.find(url); it != memory_.end()) {
    memoryUsage_ -= it->second.size();
    memory_.erase(it);
    order_.remove(url);
  }
  std::error_code ignored;
  // The file is removed even when the new body is too large for the disk, so a stale copy never
  // answers.
  std::filesystem::remove(fileFor(url), ignored);
  // A body larger than the memory capacity is skipped. A body that fits stays, because eviction
  // starts at the oldest entry and the new body is last in order_.
  if (body.size() <= memoryCapacity_) {
    memory_[url] = body;
    order_.push_back(url);
    memoryUsage_ += body.size();
    // Example: capacity 100, entries A(40) and B(30); storing C(50) raises usage to 120, A is
    // dropped, and usage is 80.
    evictMemory();
  }
  if (body.size() <= diskCapacity_) {
    // The URL heads the file, so two URLs whose names collide never answer for each other.
    writeFileAtomically(fileFor(url), url + "\n" + body);
    evictDisk();
  }
}

std::optional<std::string> UrlCache::cachedResponse(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (auto it = memory_.find(url); it != memory_.end()) return it->second;
  auto file = readFile(fileFor(url));
  // compare on a file shorter than the header gives non-zero, so an empty or truncated file counts
  // as a miss.
  if (!file || file->compare(0, url.size() + 1, url + "\n") != 0) return std::nullopt;
  // Removes the "URL\n" header and returns only the body.
  return file->substr(url.size() + 1);
}

void UrlCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  memory_.clear();
  order_.clear();
  memoryUsage_ = 0;
  std::error_code ignored;
  // Errors are ignored. The folder is created again by the next write.
  std::filesystem::remove_all(diskFolder(), ignored);
}

std::uint64_t UrlCache::currentMemoryUsage() {
  std::lock_guard lock(mutex_);
  return memoryUsage_;
}

std::uint64_t UrlCache::currentDiskUsage() {
  std::lock_guard lock(mutex_);
  std::uint64_t total = 0;
  // The folder is listed on every call, and the URL headers count toward the total.
  for (const auto& [file, size] : filesOf(diskFolder())) total += size;
  return total;
}

void UrlCache::evictMemory() {
  while (memoryUsage_ > memoryCapacity_ && !order_.empty()) {
    // Every URL in order_ has an entry in memory_; storeResponse and removeAllCachedResponses keep
    // the two in step.
    auto it = memory_.find(order_.front());
    memoryUsage_ -= it->second.size();
    memory_.erase(it);
    order_.pop_front();
  }
}

void UrlCache::evictDisk() {
  auto files = filesOf(diskFolder());
  std::uint64_t total = 0;
  for (const auto& [file, size] : files) total += size;
  if (total <= diskCapacity_) return;
  // Oldest modification time first. A file whose time cannot be read gets file_time_type::min(),
  // so it sorts first and is removed first.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    std::error_code e;
    return a.first.last_write_time(e) < b.first.last_write_time(e);
  });
  std::error_code ec;
  for (const auto& [file, size] : files) {
    // Stops as soon as the total fits, so the newest files survive.
    if (total <= diskCapacity_) break;
    total -= size;
    // The size is subtracted even when removal fails.
    std::filesystem::remove(file.path(), ec);
  }
}

}  // namespace platform
