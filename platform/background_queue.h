// The container's background queue: a small pool of worker threads, like the platform's
// global concurrent queue. Posted work starts in order but may run side by side, so work
// that shares state guards it itself. Each posted task counts as an activity of the main run
// loop until it has run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/run_loop.h"

namespace platform {

class BackgroundQueue {
 public:
  static constexpr std::size_t kDefaultWorkers = 4;

  explicit BackgroundQueue(RunLoop& mainLoop, std::size_t workers = kDefaultWorkers);
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;
  // Runs everything queued, then stops the workers.
  ~BackgroundQueue();

  void post(std::function<void()> task);
  bool isWorkerThread() const;

 private:
  struct Item {
    std::function<void()> task;
    RunLoop::Activity activity;
  };
  void work();

  RunLoop& mainLoop_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace platform
