/*
 * Runs posted tasks on a pool of at least one thread that wait on one condition variable over a
 * deque guarded by one mutex. post appends under the lock and wakes one worker; a worker takes the
 * front item and runs it outside the lock. The destructor sets stopping_ and wakes all workers,
 * which keep taking items until the deque is empty, and then joins them, so queued work still
 * runs.
 */
#include "platform/background_queue.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/system_log.h"

namespace platform {

BackgroundQueue::BackgroundQueue(RunLoop& mainLoop, std::size_t workers) : mainLoop_(mainLoop) {
  workers_.reserve(std::max<std::size_t>(workers, 1));
  // A count of 0 still makes one worker.
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
    workers_.emplace_back([this] { work(); });
  }
}

BackgroundQueue::~BackgroundQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void BackgroundQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(task), mainLoop_.beginActivity()});
  }
  wake_.notify_one();
}

bool BackgroundQueue::isWorkerThread() const {
  auto self = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(),
                     [self](const std::thread& worker) { return worker.get_id() == self; });
}

void BackgroundQueue::work() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !items_.empty(); });
      // Reached with stopping_ set only once nothing is left, so queued items drain before a
      // worker ends.
      if (items_.empty()) return;
      item = std::move(items_.front());
      items_.pop_front();
    }
    // A raise here would end the process; the work's owner answers for its own failures.
    try {
      // The item, with its activity, lives until this iteration ends, after the task has run.
      item.task();
    } catch (const std::exception& e) {
      log(std::string("Background work failed: ") + e.what());
    } catch (...) {
      log("Background work failed");
    }
  }
}

}  // namespace platform
