/*
 * Gives tests a source folder, unique temporary folders, edited copies of the sample bundle, and a
 * platform::Process whose log and trace lines are captured. TestProcess installs log and trace
 * sinks that append into log_ and trace_ under mutex_, and each reader takes the same lock and
 * returns copies or results. The sinks must outlive the process, so the destructor tears down in a
 * fixed order.
 */
#include "tests/support/test_process.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/system_log.h"
#include "platform/trace.h"

namespace testing_support {

std::filesystem::path sourceDir() {
  // The environment variable wins over the path compiled in, so a test binary can be pointed at
  // another checkout.
  if (const char* env = std::getenv("KESTRANE_SOURCE_DIR")) return env;
  return KESTRANE_SOURCE_DIR;
}

std::filesystem::path sampleBundle() {
  return sourceDir() / "bundle";
}

std::filesystem::path makeTempDir(const std::string& prefix) {
  std::random_device random;
  // create_directories returns false when the folder already exists, so a name collision just
  // draws two new random numbers and tries again.
  for (;;) {
    auto path = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(random()) + std::to_string(random()));
    if (std::filesystem::create_directories(path)) return path;
  }
}

std::filesystem::path copySampleBundle(
    const std::filesystem::path& folder,
    const std::function<void(platform::Json& config, platform::Json& settings)>& edit) {
  std::filesystem::create_directories(folder);
  // Files already in `folder` are overwritten by the sample's, but files the sample lacks are left
  // in place.
  std::filesystem::copy(
      sampleBundle(), folder,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return platform::Json::parse(in);
  };
  platform::Json config = read(folder / "config.json");
  platform::Json settings = read(folder / "settings.json");
  // Both files are rewritten with two-space indent even when `edit` changes neither.
  edit(config, settings);
  std::ofstream(folder / "config.json") << config.dump(2);
  std::ofstream(folder / "settings.json") << settings.dump(2);
  return folder;
}

TestProcess::TestProcess() : TestProcess(Options{}) {}

TestProcess::TestProcess(Options options) {
  home_ = options.appHome.empty() ? makeTempDir("kestrane-home") : options.appHome;
  removeHome_ = !options.keepHome;
  platform::ProcessOptions processOptions;
  processOptions.appHome = home_;
  processOptions.bundlePath = options.bundle.empty() ? sampleBundle() : options.bundle;
  processOptions.launchOptions = options.launchOptions;
  // The sinks are installed before the process is built, so lines it writes while being
  // constructed are captured too.
  platform::setLogSink([this](std::string_view line) {
    std::lock_guard lock(mutex_);
    log_.emplace_back(line);
  });
  platform::setTraceSink([this](std::string_view who, std::string_view what) {
    std::lock_guard lock(mutex_);
    trace_.push_back(TraceLine{std::string(who), std::string(what)});
  });
  process_ = std::make_unique<platform::Process>(std::move(processOptions));
}

TestProcess::~TestProcess() {
  // The process goes first, so lines it writes while shutting down still reach log_ and trace_
  // before the sinks are cleared.
  process_.reset();
  platform::setTraceSink(nullptr);
  platform::setLogSink(nullptr);
  if (removeHome_) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(home_, ignored);
  }
}

std::vector<std::string> TestProcess::logLines() {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<TraceLine> TestProcess::traceLines() {
  std::lock_guard lock(mutex_);
  return trace_;
}

std::vector<std::string> TestProcess::traced(const std::string& who) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& line : trace_) {
    // Order follows trace_, so matching lines keep their arrival order.
    if (line.who == who) out.push_back(line.what);
  }
  return out;
}

bool TestProcess::logContains(const std::string& text) {
  std::lock_guard lock(mutex_);
  for (const auto& line : log_) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void TestProcess::clearCaptured() {
  std::lock_guard lock(mutex_);
  log_.clear();
  trace_.clear();
}

}  // namespace testing_support
