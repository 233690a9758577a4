// The container's background queue: one worker thread that runs posted work in order.
// Each posted task counts as an activity of the main run loop until it has run.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/run_loop.h"

namespace platform {

class BackgroundQueue {
 public:
  explicit BackgroundQueue(RunLoop& mainLoop);
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;
  // Runs what is queued, then stops the worker.
  ~BackgroundQueue();

  void post(std::function<void()> task);
  bool isWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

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
  std::thread worker_;
};

}  // namespace platform
