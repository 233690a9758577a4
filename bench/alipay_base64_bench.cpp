// Each Base64 decoder and the encoder at 64 KB, 1 MB and 16 MB beside OpenSSL's block decoder
// and encoder on the same input; "ratio" is our time over OpenSSL's, "us_per_KB" our time per
// KB of plain bytes. Times are the thread's CPU time, so that a busy machine taking the CPU
// away in the middle of one side does not count against it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <time.h>

#include <chrono>
#include <map>
#include <random>

#include "bench/beside_anchor.h"
#include "payments/alipay/base64_additions.h"
#include "payments/alipay/openssl_base64.h"
#include "payments/alipay/strict_base64.h"

namespace {

// Gives timeBesideAnchor the clock shape it needs (duration, time_point, now), so subtracting two
// readings yields nanoseconds; only differences matter, since the count starts with the thread.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec spec{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    // Seconds and nanoseconds are summed into one nanosecond count, for example tv_sec 2 and
    // tv_nsec 500 give 2000000500 ns.
    return time_point(std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec));
  }
};

struct Sample {
  alipay::Data plain;
  std::string encoded;
};

// Each size is built once, on first request, and kept in a static map; std::map nodes do not move
// on later inserts, so the returned reference stays valid. The fixed seed 42 gives the same bytes
// on every run.
const Sample& sample(std::size_t size) {
  static std::map<std::size_t, Sample> samples;
  auto [it, added] = samples.try_emplace(size);
  if (added) {
    it->second.plain.resize(size);
    std::mt19937 random(42);
    // The cast keeps the low byte of each 32-bit draw.
    for (auto& byte : it->second.plain) byte = static_cast<std::uint8_t>(random());
    // The encoded text comes from our own encoder, so every decoder here reads that encoder's
    // output.
    it->second.encoded = alipay::base64Encoding(it->second.plain);
  }
  return it->second;
}

alipay::Data opensslDecode(const Sample& s) {
  // EVP_DecodeBlock writes 3 bytes for every 4 characters, padding included, so 65536 plain bytes
  // (87384 characters) fill 65538 bytes here.
  alipay::Data out(s.encoded.size() / 4 * 3);
  EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.encoded.data()),
                  static_cast<int>(s.encoded.size()));
  return out;
}

std::string opensslEncode(const Sample& s) {
  // EVP_EncodeBlock writes the same 4-per-3 text plus a terminating NUL; the extra byte holds it,
  // and resizing to the returned count drops it.
  std::string out(s.encoded.size() + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), s.plain.data(),
                          static_cast<int>(s.plain.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

template <class Ours, class Reference>
void againstOpenSsl(benchmark::State& state, Ours ours, Reference reference) {
  const Sample& s = sample(static_cast<std::size_t>(state.range(0)));
  auto times = bench_support::timeBesideAnchor<Clock>(
      state, "openssl", [&] { return ours(s); }, [&] { return reference(s); });
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  // Mean seconds per call, times 1e6, over the size in KB: at 1 MB a mean of 500 us gives 500 /
  // 1024, about 0.49.
  state.counters["us_per_KB"] =
      times.oursSeconds / iterations * 1e6 / (static_cast<double>(state.range(0)) / 1024);
}

void BM_StrictDecodeString(benchmark::State& state) {
  againstOpenSsl(
      state, [](const Sample& s) { return alipay::Base64::decodeString(s.encoded); },
      opensslDecode);
}
void BM_DataOfBase64String(benchmark::State& state) {
  againstOpenSsl(
      state, [](const Sample& s) { return alipay::dataOfBase64String(s.encoded); }, opensslDecode);
}
void BM_LenientDecode(benchmark::State& state) {
  againstOpenSsl(
      state, [](const Sample& s) { return alipay::dataWithBase64EncodedString(s.encoded); },
      opensslDecode);
}
void BM_Base64Encoding(benchmark::State& state) {
  againstOpenSsl(
      state, [](const Sample& s) { return alipay::base64Encoding(s.plain); }, opensslEncode);
}
// EVP_EncodeBlock inserts no line breaks, so this ratio includes the cost of breaking lines every
// 76 characters.
void BM_Base64EncodingWithLineLength76(benchmark::State& state) {
  againstOpenSsl(
      state, [](const Sample& s) { return alipay::base64EncodingWithLineLength(s.plain, 76); },
      opensslEncode);
}

void sizes(benchmark::internal::Benchmark* bench) {
  // The sizes are 65536, 1048576 and 16777216 bytes; UseManualTime makes the reported time the
  // SetIterationTime values, our side alone.
  bench->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_StrictDecodeString)->Apply(sizes);
BENCHMARK(BM_DataOfBase64String)->Apply(sizes);
BENCHMARK(BM_LenientDecode)->Apply(sizes);
BENCHMARK(BM_Base64Encoding)->Apply(sizes);
BENCHMARK(BM_Base64EncodingWithLineLength76)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
