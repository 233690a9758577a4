// The URL cache: responses by URL, bounded in memory and on disk. The disk part lives in a
// folder of the Caches folder named by the disk path. URL loading stores its successful
// answers here; nothing is served back from it (every load goes to the network).
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class UrlCache {
 public:
  UrlCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::string diskPath);

  // The process's shared cache; a default one until setShared replaces it.
  static UrlCache& shared();
  static void setShared(std::shared_ptr<UrlCache> cache);

  std::uint64_t memoryCapacity() const { return memoryCapacity_; }
  std::uint64_t diskCapacity() const { return diskCapacity_; }
  const std::string& diskPath() const { return diskPath_; }
  std::filesystem::path diskFolder() const;

  void storeResponse(const std::string& url, const std::string& body);
  std::optional<std::string> cachedResponse(const std::string& url);
  void removeAllCachedResponses();
  std::uint64_t currentMemoryUsage();
  std::uint64_t currentDiskUsage();

 private:
  std::filesystem::path fileFor(const std::string& url) const;
  void evictMemory();
  void evictDisk();

  std::uint64_t memoryCapacity_;
  std::uint64_t diskCapacity_;
  std::string diskPath_;
  std::mutex mutex_;
  std::list<std::string> order_;  // oldest first
  std::map<std::string, std::string> memory_;
  std::uint64_t memoryUsage_ = 0;
};

}  // namespace platform
