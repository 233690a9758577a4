#include "platform/process.h"

#include <cassert>
#include <stdexcept>

namespace platform {
namespace {
Process* currentProcess = nullptr;
}

Process::Process(ProcessOptions options) : options_(std::move(options)) {
  if (currentProcess != nullptr) throw std::logic_error("a Process already exists");
  backgroundQueue_ = std::make_unique<BackgroundQueue>(mainRunLoop_);
  currentProcess = this;
}

Process::~Process() {
  // Queued work still uses the shared objects (a plug-in answering through its container), so
  // it runs to its end before they go.
  backgroundQueue_.reset();
  for (;;) {
    std::shared_ptr<void> object;
    {
      std::lock_guard lock(sharedMutex_);
      if (shared_.empty()) break;
      object = std::move(shared_.back().object);
      shared_.pop_back();
    }
    object.reset();
  }
  currentProcess = nullptr;
}

Process& Process::current() {
  assert(currentProcess != nullptr);
  return *currentProcess;
}

bool Process::exists() {
  return currentProcess != nullptr;
}

RunLoop& mainRunLoop() {
  return Process::current().mainRunLoop();
}

void runOnMainThread(std::function<void()> task) {
  mainRunLoop().post(std::move(task));
}

}  // namespace platform
