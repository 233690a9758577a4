// The main run loop: work posted from any thread runs on the main thread, in order.
//
// Besides ready tasks it keeps timers and a count of background activities (work on other
// threads that will post back). runUntilIdle() returns only when no task is ready and no
// activity is in flight, so a test or the host can wait for background work without sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

class RunLoop {
 public:
  using Task = std::function<void()>;
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;

  // Keeps the run loop from counting as idle while background work is under way.
  class Activity {
   public:
    Activity() = default;
    explicit Activity(RunLoop* loop);
    Activity(Activity&& other) noexcept;
    Activity& operator=(Activity&& other) noexcept;
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;
    ~Activity();
    void end();

   private:
    RunLoop* loop_ = nullptr;
  };

  // The constructing thread becomes the main thread.
  RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  void post(Task task);
  TimerId postAfter(std::chrono::milliseconds delay, Task task);
  void cancelTimer(TimerId id);
  Activity beginActivity();

  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // Runs until no task is ready and no activity is in flight; timers not yet due are left.
  void runUntilIdle();
  // Runs tasks and timers for the given time, then until idle.
  void runFor(std::chrono::milliseconds duration);
  // Runs until stop() is called.
  void run();
  void stop();

 private:
  struct Timer {
    Clock::time_point due;
    Task task;
  };
  enum class Until { Idle, Deadline, Stopped };
  void runLoop(Until until, Clock::time_point deadline);
  // Takes one runnable task (ready or due); the lock is held by the caller.
  bool takeTask(Task& out, Clock::time_point now);

  std::thread::id mainThread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> ready_;
  std::map<std::pair<Clock::time_point, TimerId>, Task> timers_;
  std::map<TimerId, Clock::time_point> timerDue_;
  TimerId nextTimer_ = 1;
  int activities_ = 0;
  bool stopRequested_ = false;
};

}  // namespace platform
