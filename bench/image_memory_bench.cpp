// The memory one decode takes at its peak: the platform's imageWithData beside a bare
// stb_image decode of the same PNG, a 10000 x 9999 grey picture just under the size bound.
// Each figure is the growth of the peak resident set of a fresh child process that does the one
// decode, so earlier runs leave no trace in it. Figures, not times, are the result: the
// counters "decode_peak_MiB", "stb_peak_MiB" and "ratio".
#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/image.h"
#include "tests/platform/fixtures/bare_stb.h"
#include "tests/platform/fixtures/blank_png.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_process.h"

namespace {

std::optional<double> peakGrowthMib(const std::function<bool()>& work) {
  auto kib = testing_support::peakGrowthKib(work);
  if (!kib) return std::nullopt;
  return static_cast<double>(*kib) / 1024.0;
}

void BM_DecodePeakBesideStb(benchmark::State& state) {
  testing_support::TestProcess process;
  const std::string png = testing_support::blankGreyPng(10'000, 9'999, 8);
  std::optional<double> ours;
  std::optional<double> bare;
  for (auto _ : state) {
    ours = peakGrowthMib([&] {
      // A copy, as a caller that hands over downloaded bytes would.
      return platform::imageWithData(std::string(png)) != nullptr;
    });
    bare = peakGrowthMib([&] { return testing_support::decodesWithBareStb(png); });
    if (!ours || !bare) return state.SkipWithError("a decode failed");
  }
  state.counters["png_MiB"] = static_cast<double>(png.size()) / (1024.0 * 1024.0);
  state.counters["decode_peak_MiB"] = *ours;
  state.counters["stb_peak_MiB"] = *bare;
  state.counters["ratio"] = *ours / *bare;
}
BENCHMARK(BM_DecodePeakBesideStb)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
