// Costs of the WeChat Pay plug-in: finding the prepay id in 1 MB answers of the shapes that
// trouble a backtracking expression (the expression itself alongside, with its failures
// counted), and one whole payment against the local sandbox.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "payments/wechat/prepay_id.h"
#include "platform/regex.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/app_harness.h"

namespace {

enum Shape { withId, withoutId, manyTags, manyUnclosed };

// With an id, size/2 'x' on each side of one tag; without, only 'x'. The other shapes repeat a
// complete 26-character tag or a 22-character CDATA that is never closed until size is reached, so
// they may run slightly over.
std::string answerOf(Shape shape, std::size_t size) {
  std::string text;
  switch (shape) {
    case withId: {
      std::string half(size / 2, 'x');
      return half + "<prepay_id><![CDATA[wx2014]]></prepay_id>" + half;
    }
    case withoutId:
      return std::string(size, 'x');
    case manyTags:
      while (text.size() < size) text += "<prepay_id>wx</prepay_id>\n";
      return text;
    case manyUnclosed:
      while (text.size() < size) text += "<prepay_id><![CDATA[wx";
      return text;
  }
  // A value outside the four shapes gives an empty answer.
  return text;
}

void BM_PrepayIdScan(benchmark::State& state) {
  // Every shape is scanned at 1 << 20 = 1048576 bytes.
  auto answer = answerOf(static_cast<Shape>(state.range(0)), 1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(wechat::prepayIdOf(answer));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
// DenseRange runs the shapes 0 through 3, one run each.
BENCHMARK(BM_PrepayIdScan)->DenseRange(withId, manyUnclosed)->Unit(benchmark::kMillisecond);

// The expression over answers of range(1) bytes; "errors" counts match-limit failures.
void BM_PrepayIdExpression(benchmark::State& state) {
  auto answer =
      answerOf(static_cast<Shape>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  double errors = 0;
  for (auto _ : state) {
    auto result = platform::replaceMatches(answer, wechat::kPrepayIdPattern, "$1", {true});
    // An answer for which replaceMatches returns no text counts as one error.
    if (!result.text) ++errors;
    benchmark::DoNotOptimize(result);
  }
  // kAvgIterations divides by the iteration count, so 1 means every iteration failed and 0.5 half
  // of them.
  state.counters["errors"] = benchmark::Counter(errors, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
// Four shapes by three sizes (16 KiB, 64 KiB, 1 MiB) give twelve runs.
BENCHMARK(BM_PrepayIdExpression)
    ->ArgsProduct({{withId, withoutId, manyTags, manyUnclosed}, {1 << 14, 1 << 16, 1 << 20}})
    ->Unit(benchmark::kMillisecond);

void BM_WholePayAgainstSandbox(benchmark::State& state) {
  auto key = std::string("0123456789abcdef0123456789abcdef");
  auto server = sandbox::SandboxServer::start({key, true});
  auto folder = testing_support::makeTempDir("kestrane-bench-bundle");
  testing_support::AppHarness::Options options;
  // The bundle's settings carry the sandbox's API key and host, so the plug-in sends its payments
  // to this local server.
  options.process.bundle =
      testing_support::copySampleBundle(folder, [&](platform::Json&, platform::Json& settings) {
        settings["weChatPayApiKey"] = key;
        settings["weChatPayHost"] = server->host();
      });
  {
    testing_support::AppHarness app(options);
    // The sandbox's certificate is trusted before the first payment is made.
    platform::addTrustedCertificatePem(server->certificatePem());
    platform::Json args = {"K-1", "0.01", "https://notify.test/", "Coffee"};
    for (auto _ : state) app.call("WXPay", "pay", args);
    // Only the last answer is checked for a prepay id.
    if (app.pageValue("app.lastAnswer().message.indexOf('<prepay_id>') >= 0") != true) {
      state.SkipWithError("the sandbox gave no prepay id");
    }
  }
  // The folder is removed after the harness block has ended.
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WholePayAgainstSandbox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
