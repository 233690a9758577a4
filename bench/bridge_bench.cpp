// The page bridge's cost: one round trip (page command to a no-op action and back to the
// page's callback) beside two bare evaluations of scripts of the same sizes, and a cold start
// from main to the start page loaded.
#include <benchmark/benchmark.h>

#include <chrono>

#include "container/plugin_host.h"
#include "container/plugin_registry.h"
#include "host/app_access.h"
#include "platform/process.h"
#include "shell/main.h"
#include "tests/support/app_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// ping answers every command with the text "pong" on that command's callback id.
class NoopPlugin : public container::Plugin {
 public:
  void ping(const bridge::PluginCommand& command) {
    pluginHost().sendResult(bridge::PluginResult::ok("pong"), command.callbackId);
  }
};

void BM_BridgeRoundTrip(benchmark::State& state) {
  auto bundle = testing_support::makeTempDir("kestrane-bench-bundle");
  testing_support::AppHarness::Options options;
  options.process.bundle = testing_support::copySampleBundle(
      bundle, [](platform::Json& config, platform::Json&) { config["plugins"]["Noop"] = "Noop"; });
  options.launch = false;
  {
    testing_support::AppHarness app(options);
    // This registration must come before app.launch() for "Noop" to resolve.
    container::PluginRegistry::shared().addClass<NoopPlugin>("Noop", {{"ping", &NoopPlugin::ping}});
    app.launch();
    auto& view = app.webView();
    view.evaluate("var done = 0; function ok() { done++; } function noop() {}");
    const std::string call = "hybrid.exec(ok, null, 'Noop', 'ping', [])";
    // The bare scripts call only the empty noop, padded with spaces so their lengths follow the
    // round trip's scripts; neither calls ok.
    const std::string bareCall = "      noop(ok, null, 'Noop', 'ping', [])";
    const std::string bareDeliver =
        "window.hybrid && window.noop(\"Noop1\", 1, \"pong\");          ";
    Clock::duration roundTrip{}, bare{};
    for (auto _ : state) {
      auto start = Clock::now();
      view.evaluate(call);
      // This drains the native side's queued work, so the plugin's result reaches the page and ok
      // runs before middle is read.
      app.runUntilIdle();
      auto middle = Clock::now();
      view.evaluate(bareCall);
      view.evaluate(bareDeliver);
      auto end = Clock::now();
      roundTrip += middle - start;
      bare += end - middle;
    }
    // Only the round trip calls ok, so done must equal the iteration count if no callback was
    // lost.
    if (view.evaluate("done").text != std::to_string(state.iterations())) {
      state.SkipWithError("a callback went missing");
    }
    double n = static_cast<double>(state.iterations());
    state.counters["round_trip_us"] =
        std::chrono::duration<double, std::micro>(roundTrip).count() / n;
    state.counters["two_bare_evals_us"] =
        std::chrono::duration<double, std::micro>(bare).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(roundTrip).count() /
                              std::chrono::duration<double>(bare).count();
  }
  // The inner block ends the harness before its bundle directory is removed.
  std::filesystem::remove_all(bundle);
}
BENCHMARK(BM_BridgeRoundTrip);

void BM_ColdStart(benchmark::State& state) {
  for (auto _ : state) {
    // Creating and later destroying the test process are kept out of the timed span.
    state.PauseTiming();
    auto process = std::make_unique<testing_support::TestProcess>();
    state.ResumeTiming();
    host::registerApplicationClasses();
    // The stop is queued before shell::main runs, so the main run loop ends when it reaches that
    // task.
    platform::mainRunLoop().post([] { platform::mainRunLoop().stop(); });
    benchmark::DoNotOptimize(shell::main(0, nullptr));
    state.PauseTiming();
    process.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
