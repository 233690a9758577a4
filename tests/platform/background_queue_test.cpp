/*
 * Checks that a background queue built on a run loop runs posted closures on worker threads at the
 * same time, finishes every queued closure before its destructor returns, and lets two blocking
 * downloads be in flight together. Meeting is a one-shot rendezvous with a bounded wait. A closure
 * that needs another to run beside it waits up to kPatience, so a queue that ran work one at a
 * time gives a failed expectation instead of a hang. Each test posts first, then drives its loop
 * until idle, and only then checks the shared results.
 */
#include "platform/background_queue.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "tests/support/test_process.h"

namespace {

using namespace std::chrono_literals;

// Long enough never to end a sound run; a one-worker queue waits it out and then fails.
constexpr auto kPatience = 10s;

// One side waits (bounded) for the other to arrive.
class Meeting {
 public:
  void arrive() {
    {
      std::lock_guard lock(mutex_);
      arrived_ = true;
    }
    changed_.notify_all();
  }
  bool awaitOther() {
    std::unique_lock lock(mutex_);
    // The predicate covers an arrive() that came before the wait and any spurious wake-up. False
    // means kPatience passed with no arrival.
    return changed_.wait_for(lock, kPatience, [this] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
};

TEST(BackgroundQueueTest, RunsPostedWorkSideBySide) {
  platform::RunLoop loop;
  platform::BackgroundQueue queue(loop);
  Meeting secondStarted;
  std::atomic<bool> firstSawSecond{false};
  std::atomic<bool> firstOnWorker{false};
  queue.post([&] {
    firstOnWorker = queue.isWorkerThread();
    // True only if the second closure starts while this one still blocks, which a single worker
    // can never do.
    firstSawSecond = secondStarted.awaitOther();
  });
  queue.post([&] { secondStarted.arrive(); });
  loop.runUntilIdle();
  EXPECT_TRUE(firstSawSecond);
  EXPECT_TRUE(firstOnWorker);
  EXPECT_FALSE(queue.isWorkerThread());
}

TEST(BackgroundQueueTest, RunsEverythingQueuedBeforeItGoes) {
  platform::RunLoop loop;
  std::atomic<int> ran{0};
  {
    platform::BackgroundQueue queue(loop);
    for (int i = 0; i < 50; ++i) {
      queue.post([&ran] {
        std::this_thread::yield();
        ++ran;
      });
    }
  }
  // All 50 ran although nothing drove the loop: leaving the scope waited for every queued closure.
  EXPECT_EQ(ran.load(), 50);
}

TEST(BackgroundQueueTest, TwoDownloadsOverlap) {
  testing_support::TestProcess process;
  // The first answer is held until the second request has arrived.
  Meeting secondArrived;
  httplib::Server server;
  server.Get("/first", [&](const httplib::Request&, httplib::Response& response) {
    // Answers "together" only when /second reaches the server while /first is still being
    // answered.
    response.set_content(secondArrived.awaitOther() ? "together" : "alone", "text/plain");
  });
  server.Get("/second", [&](const httplib::Request&, httplib::Response& response) {
    secondArrived.arrive();
    response.set_content("second", "text/plain");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks until stop(), so it runs on its own thread and is joined afterwards.
  std::thread serving([&] { server.listen_after_bind(); });

  std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::mutex mutex;
  std::optional<std::string> first, second;
  auto& queue = process.process().backgroundQueue();
  queue.post([&] {
    auto body = platform::loadUrlContent(base + "/first");
    std::lock_guard lock(mutex);
    first = body;
  });
  queue.post([&] {
    auto body = platform::loadUrlContent(base + "/second");
    std::lock_guard lock(mutex);
    second = body;
  });
  process.runUntilIdle();
  server.stop();
  serving.join();

  std::lock_guard lock(mutex);
  EXPECT_EQ(first, std::optional<std::string>("together"));
  EXPECT_EQ(second, std::optional<std::string>("second"));
}

}  // namespace
