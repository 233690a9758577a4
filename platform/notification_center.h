// The process's default notification center: observers by name, from any sender; a post
// calls every observer of that name at once, on the posting thread, in the order they came.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace platform {

struct Notification {
  std::string name;
  std::any object;
  std::optional<Json> userInfo;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using ObserverId = std::uint64_t;

  static NotificationCenter& defaultCenter();

  ObserverId addObserver(std::string name, Observer observer);
  void removeObserver(ObserverId id);
  // The number of observers it called.
  std::size_t post(const Notification& notification);

 private:
  struct Entry {
    ObserverId id;
    std::string name;
    std::shared_ptr<Observer> observer;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  ObserverId nextId_ = 1;
};

}  // namespace platform
