/*
 * Ready tasks, timers and a count of background activities share one mutex and one condition
 * variable. post, postAfter, stop and the end of an Activity each notify it, so a waiting runLoop
 * checks again. runLoop takes ready tasks before due timers and runs each task outside the lock,
 * so a task may post more work. It returns according to its mode: when idle, once past a deadline
 * and idle, or on stop.
 */
#include "platform/run_loop.h"

#include <algorithm>
#include <utility>

namespace platform {

RunLoop::Activity::Activity(RunLoop* loop) : loop_(loop) {
  std::lock_guard lock(loop_->mutex_);
  ++loop_->activities_;
}

// The source is left without a loop, so only one of the two objects lowers the count when it ends.
RunLoop::Activity::Activity(Activity&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)) {}

RunLoop::Activity& RunLoop::Activity::operator=(Activity&& other) noexcept {
  if (this != &other) {
    // The activity this object already held ends first, so moving a new one in cannot leave the
    // count one too high.
    end();
    loop_ = std::exchange(other.loop_, nullptr);
  }
  return *this;
}

RunLoop::Activity::~Activity() {
  end();
}

void RunLoop::Activity::end() {
  if (loop_ == nullptr) return;
  {
    std::lock_guard lock(loop_->mutex_);
    --loop_->activities_;
  }
  // Notified after the lock is released, so a runUntilIdle waiting on the last activity wakes and
  // can return.
  loop_->wake_.notify_all();
  loop_ = nullptr;
}

RunLoop::RunLoop() : mainThread_(std::this_thread::get_id()) {}

void RunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
  }
  wake_.notify_all();
}

namespace {
// Far enough for any real wait, near enough that adding it to the clock cannot overflow.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365);

// A negative delay becomes zero: the timer is due at once, but it still runs only after the ready
// tasks, because takeTask looks at those first.
std::chrono::milliseconds bounded(std::chrono::milliseconds delay) {
  return std::clamp(delay, std::chrono::milliseconds(0), kLongestWait);
}
}  // namespace

RunLoop::TimerId RunLoop::postAfter(std::chrono::milliseconds delay, Task task) {
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = nextTimer_++;
    auto due = Clock::now() + bounded(delay);
    // Keyed by due time and then id, so timers due at the same time run in the order they were
    // posted; timerDue_ maps an id back to this key for cancelTimer.
    timers_.emplace(std::make_pair(due, id), std::move(task));
    timerDue_.emplace(id, due);
  }
  wake_.notify_all();
  return id;
}

void RunLoop::cancelTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  auto it = timerDue_.find(id);
  // An unknown id, or a timer that has already run or been cancelled, is ignored.
  if (it == timerDue_.end()) return;
  timers_.erase(std::make_pair(it->second, id));
  timerDue_.erase(it);
}

RunLoop::Activity RunLoop::beginActivity() {
  return Activity(this);
}

bool RunLoop::takeTask(Task& out, Clock::time_point now) {
  if (!ready_.empty()) {
    out = std::move(ready_.front());
    ready_.pop_front();
    return true;
  }
  if (!timers_.empty() && timers_.begin()->first.first <= now) {
    // Extracting the node moves the task out without copying it, and its id is dropped from
    // timerDue_ so a later cancel does nothing.
    auto node = timers_.extract(timers_.begin());
    timerDue_.erase(node.key().second);
    out = std::move(node.mapped());
    return true;
  }
  return false;
}

void RunLoop::runLoop(Until until, Clock::time_point deadline) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        // Only run() looks at the flag, and it clears it so the next run() is not ended at once.
        if (until == Until::Stopped && stopRequested_) {
          stopRequested_ = false;
          return;
        }
        auto now = Clock::now();
        if (takeTask(task, now)) break;
        bool pastDeadline = until == Until::Deadline && now >= deadline;
        // Past its deadline, runFor behaves like runUntilIdle, except that it keeps waking for
        // timers while activities remain.
        if ((until == Until::Idle || pastDeadline) && activities_ == 0) return;
        // Sleep until something is posted, an activity ends, or the next timer is due.
        auto wakeAt = Clock::time_point::max();
        // In Idle mode timers are never waited for, so with activities in flight it sleeps until a
        // post or the end of an activity.
        if (until != Until::Idle && !timers_.empty()) wakeAt = timers_.begin()->first.first;
        if (until == Until::Deadline && !pastDeadline) wakeAt = std::min(wakeAt, deadline);
        if (wakeAt == Clock::time_point::max()) {
          wake_.wait(lock);
        } else {
          wake_.wait_until(lock, wakeAt);
        }
      }
    }
    task();
  }
}

void RunLoop::runUntilIdle() {
  runLoop(Until::Idle, Clock::now());
}

void RunLoop::runFor(std::chrono::milliseconds duration) {
  runLoop(Until::Deadline, Clock::now() + bounded(duration));
}

void RunLoop::run() {
  runLoop(Until::Stopped, Clock::now());
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

}  // namespace platform
