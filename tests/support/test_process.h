// A process run for a test: a fresh app home in a temporary folder (removed afterwards unless
// kept for a later run), the sample bundle or another, and captured log and trace lines.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/process.h"

namespace testing_support {

// The repository's folder, for the sample bundle and fixtures.
std::filesystem::path sourceDir();
std::filesystem::path sampleBundle();
// A new empty temporary folder.
std::filesystem::path makeTempDir(const std::string& prefix);
// A copy of the sample bundle in `folder`, with its config.json and settings.json changed by
// `edit` (either may be left alone).
std::filesystem::path copySampleBundle(
    const std::filesystem::path& folder,
    const std::function<void(platform::Json& config, platform::Json& settings)>& edit);

struct TraceLine {
  std::string who;
  std::string what;
};

class TestProcess {
 public:
  struct Options {
    std::filesystem::path appHome;  // empty: a new temporary folder
    std::filesystem::path bundle;   // empty: the sample bundle
    platform::Json launchOptions = platform::Json::object();
    bool keepHome = false;  // leave the home for a later run
  };
  TestProcess();
  explicit TestProcess(Options options);
  ~TestProcess();

  platform::Process& process() { return *process_; }
  const std::filesystem::path& home() const { return home_; }
  void runUntilIdle() { process_->mainRunLoop().runUntilIdle(); }

  std::vector<std::string> logLines();
  std::vector<TraceLine> traceLines();
  // Trace lines of one kind, in order.
  std::vector<std::string> traced(const std::string& who);
  bool logContains(const std::string& text);
  void clearCaptured();

 private:
  std::filesystem::path home_;
  bool removeHome_ = true;
  std::unique_ptr<platform::Process> process_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<TraceLine> trace_;
};

}  // namespace testing_support
