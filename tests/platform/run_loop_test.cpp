/*
 * These tests cover the main run loop and the background queue. Tasks posted from any thread run
 * in posting order on the thread that drains the loop, and runUntilIdle returns once no tasks or
 * activities remain, without waiting for timers that are not yet due. Timers fire in due order
 * unless cancelled, stop makes run return, and work on a BackgroundQueue runs on another thread
 * while keeping the loop from going idle.
 */
#include "platform/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/background_queue.h"

namespace {

using namespace std::chrono_literals;

TEST(RunLoopTest, RunsPostedTasksInOrderOnTheMainThread) {
  platform::RunLoop loop;
  std::vector<int> order;
  std::thread::id ranOn;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      loop.post([&, i] {
        order.push_back(i);
        ranOn = std::this_thread::get_id();
      });
  });
  poster.join();
  // A task posted from inside a task still runs within the same drain, after the three posted
  // earlier.
  loop.post([&] { loop.post([&] { order.push_back(3); }); });
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(loop.isMainThread());
}

TEST(RunLoopTest, IdleWaitsForActivitiesButNotForLaterTimers) {
  platform::RunLoop loop;
  std::atomic<bool> posted{false};
  bool timerRan = false;
  loop.postAfter(1h, [&] { timerRan = true; });
  // The shared activity is held by the test and the worker. The test drops its copy at once, and
  // the worker drops its own only after posting, so runUntilIdle has to wait about 20ms or posted
  // would still be false.
  auto activity = std::make_shared<platform::RunLoop::Activity>(loop.beginActivity());
  std::thread worker([&loop, &posted, activity]() mutable {
    std::this_thread::sleep_for(20ms);
    loop.post([&posted] { posted = true; });
    activity.reset();
  });
  activity.reset();
  loop.runUntilIdle();
  worker.join();
  EXPECT_TRUE(posted);
  // The one-hour timer is not due, so runUntilIdle returns without running it.
  EXPECT_FALSE(timerRan);
}

TEST(RunLoopTest, TimersRunWhenDueAndCanBeCancelled) {
  platform::RunLoop loop;
  std::vector<int> order;
  loop.postAfter(30ms, [&] { order.push_back(2); });
  auto cancelled = loop.postAfter(10ms, [&] { order.push_back(99); });
  loop.postAfter(0ms, [&] { order.push_back(1); });
  // The cancelled 10ms timer never runs; the 0ms and 30ms timers run in due order within the 60ms.
  loop.cancelTimer(cancelled);
  loop.runFor(60ms);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(RunLoopTest, RunReturnsWhenStopped) {
  platform::RunLoop loop;
  int ran = 0;
  loop.post([&] { ++ran; });
  // stop is posted after the increment, so run returns with exactly one task done.
  loop.post([&] { loop.stop(); });
  loop.run();
  EXPECT_EQ(ran, 1);
}

TEST(BackgroundQueueTest, RunsWorkOffTheMainThreadAndKeepsTheLoopBusy) {
  platform::RunLoop loop;
  platform::BackgroundQueue queue(loop);
  std::thread::id workerThread;
  bool answered = false;
  queue.post([&] {
    workerThread = std::this_thread::get_id();
    std::this_thread::sleep_for(10ms);
    loop.post([&] { answered = true; });
  });
  loop.runUntilIdle();
  EXPECT_TRUE(answered);
  EXPECT_NE(workerThread, std::this_thread::get_id());
}

}  // namespace
