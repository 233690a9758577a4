/*
 * Keeps named observers in a list guarded by one mutex, each with an id taken from a counter that
 * only rises. post copies the matching observers while holding the lock and calls them after
 * releasing it, in the order they were added.
 */
#include "platform/notification_center.h"

#include <algorithm>

#include "platform/process.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  return Process::current().shared<NotificationCenter>();
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name,
                                                               Observer observer) {
  std::lock_guard lock(mutex_);
  ObserverId id = nextId_++;
  entries_.push_back(Entry{id, std::move(name), std::make_shared<Observer>(std::move(observer))});
  return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

std::size_t NotificationCenter::post(const Notification& notification) {
  // Observers run without the lock, so they may add or remove observers.
  std::vector<std::shared_ptr<Observer>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.name == notification.name) matching.push_back(entry.observer);
    }
  }
  // Each observer is held through its own shared_ptr copy, so one removed by an earlier observer
  // during this post is still called by it.
  for (const auto& observer : matching) (*observer)(notification);
  return matching.size();
}

}  // namespace platform
