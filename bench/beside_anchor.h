// Times our call and its anchor in turn within each iteration, so both meet the same machine
// state; the iteration's time is ours alone.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace bench_support {

struct AnchorTimes {
  double oursSeconds = 0;    // summed over the iterations
  double anchorSeconds = 0;  // summed over the iterations
};

// Sets the counters "<anchorName>_us" (the anchor's mean) and "ratio" (ours over the anchor).
template <class Clock, class Ours, class Anchor>
AnchorTimes timeBesideAnchor(benchmark::State& state, const std::string& anchorName, Ours ours,
                             Anchor anchor) {
  AnchorTimes times;
  for (auto _ : state) {
    auto start = Clock::now();
    auto mine = ours();
    auto middle = Clock::now();
    auto theirs = anchor();
    auto end = Clock::now();
    benchmark::DoNotOptimize(mine);
    benchmark::DoNotOptimize(theirs);
    double seconds = std::chrono::duration<double>(middle - start).count();
    times.oursSeconds += seconds;
    times.anchorSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(seconds);
  }
  state.counters[anchorName + "_us"] =
      times.anchorSeconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["ratio"] = times.oursSeconds / times.anchorSeconds;
  return times;
}

}  // namespace bench_support
