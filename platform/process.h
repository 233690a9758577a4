// One run of the application process: where its folders are, its bundle, its launch options,
// its main run loop and background queue, and the process-wide objects that the platform
// and the outside libraries keep ("shared" objects), created on first use.
//
// Exactly one Process exists at a time; the host makes one in main, each test makes its own.
// A later Process over the same app home is a later run of the application: files persist,
// every in-memory object starts afresh.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/background_queue.h"
#include "platform/json.h"
#include "platform/run_loop.h"

namespace platform {

struct ProcessOptions {
  // The application's home: Documents, Library and Library/Caches live below it.
  std::filesystem::path appHome;
  // The application bundle: read-only resources (configuration, settings, www/, images).
  std::filesystem::path bundlePath;
  // What the system passes to the launch callback (for example a remote notification).
  Json launchOptions = Json::object();
};

class Process {
 public:
  explicit Process(ProcessOptions options);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  static Process& current();
  static bool exists();

  const ProcessOptions& options() const { return options_; }
  RunLoop& mainRunLoop() { return mainRunLoop_; }
  BackgroundQueue& backgroundQueue() { return *backgroundQueue_; }

  // The process-wide instance of T, default-constructed on first use from any thread and
  // destroyed with the process, newest first.
  template <class T>
  T& shared() {
    std::lock_guard lock(sharedMutex_);
    for (auto& entry : shared_) {
      if (entry.type == std::type_index(typeid(T))) return *static_cast<T*>(entry.object.get());
    }
    auto object = std::make_shared<T>();
    T& ref = *object;
    shared_.push_back(Entry{std::type_index(typeid(T)), std::move(object)});
    return ref;
  }

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> object;
  };

  ProcessOptions options_;
  RunLoop mainRunLoop_;
  std::unique_ptr<BackgroundQueue> backgroundQueue_;
  std::recursive_mutex sharedMutex_;
  std::vector<Entry> shared_;
};

// The main run loop of the current process.
RunLoop& mainRunLoop();
// Runs a task on the main thread later (from any thread).
void runOnMainThread(std::function<void()> task);

}  // namespace platform
