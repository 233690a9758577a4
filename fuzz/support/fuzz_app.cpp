#include "fuzz/support/fuzz_app.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bridge/plugin_result.h"
#include "container/plugin.h"
#include "container/plugin_host.h"
#include "container/plugin_registry.h"
#include "tests/support/test_process.h"

namespace fuzzing {
namespace {

// Answers every command with its arguments as JSON text.
class EchoPlugin : public container::Plugin {
 public:
  void echo(const bridge::PluginCommand& command) {
    pluginHost().sendResult(bridge::PluginResult::ok(command.arguments.dump()), command.callbackId);
  }
};

struct BundleCopy {
  BundleCopy() {
    bundle = testing_support::copySampleBundle(folder, [](platform::Json& config, platform::Json&) {
      config["plugins"][kEchoService] = "FuzzEcho";
    });
  }
  ~BundleCopy() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder = testing_support::makeTempDir("kestrane-fuzz-bundle");
  std::filesystem::path bundle;
};

testing_support::AppHarness::Options harnessOptions(const std::filesystem::path& bundle) {
  testing_support::AppHarness::Options options;
  options.process.bundle = bundle;
  // Launched once the echo class is known to this process.
  options.launch = false;
  return options;
}

testing_support::AppHarness& launched(testing_support::AppHarness& harness) {
  container::PluginRegistry::shared().addClass<EchoPlugin>("FuzzEcho",
                                                           {{"echo", &EchoPlugin::echo}});
  harness.launch();
  return harness;
}

}  // namespace

void check(bool holds, std::string_view property, std::string_view detail) {
  if (holds) return;
  std::fprintf(stderr, "Property failed: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

testing_support::AppHarness& app() {
  // The bundle outlives the application that reads it.
  static BundleCopy bundle;
  static testing_support::AppHarness harness(harnessOptions(bundle.bundle));
  static testing_support::AppHarness& app = launched(harness);
  return app;
}

std::string page(const std::string& script) {
  auto result = app().webView().evaluate(script);
  check(result.ok, "page script runs", script + " raised " + result.text);
  return result.text;
}

platform::Json pageValue(const std::string& expression) {
  std::string text = page("JSON.stringify(" + expression + ")");
  return text.empty() ? platform::Json() : platform::Json::parse(text, nullptr, false);
}

void forgetReceived() {
  page("app.received.length = 0; app.answers.length = 0;");
  app().testProcess().clearCaptured();
}

}  // namespace fuzzing
