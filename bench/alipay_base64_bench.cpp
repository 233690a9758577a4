// Each Base64 decoder and the encoder on 1 MB beside OpenSSL's block decoder and encoder;
// "ratio" is our time over OpenSSL's on the same input.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <random>

#include "payments/alipay/base64_additions.h"
#include "payments/alipay/openssl_base64.h"
#include "payments/alipay/strict_base64.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kSize = 1 << 20;

const alipay::Data& plain() {
  static const alipay::Data data = [] {
    alipay::Data bytes(kSize);
    std::mt19937 random(42);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
  }();
  return data;
}

const std::string& encoded() {
  static const std::string text = alipay::base64Encoding(plain());
  return text;
}

alipay::Data opensslDecode() {
  const std::string& text = encoded();
  alipay::Data out(text.size() / 4 * 3);
  EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  return out;
}

std::string opensslEncode() {
  std::string out(encoded().size() + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), plain().data(),
                          static_cast<int>(plain().size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

template <class Ours, class Reference>
void againstOpenSsl(benchmark::State& state, Ours ours, Reference reference) {
  double oursSeconds = 0;
  double referenceSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto mine = ours();
    auto middle = Clock::now();
    auto theirs = reference();
    auto end = Clock::now();
    benchmark::DoNotOptimize(mine);
    benchmark::DoNotOptimize(theirs);
    double seconds = std::chrono::duration<double>(middle - start).count();
    oursSeconds += seconds;
    referenceSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["openssl_us"] = referenceSeconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["ratio"] = oursSeconds / referenceSeconds;
}

void BM_StrictDecodeString(benchmark::State& state) {
  againstOpenSsl(
      state, [] { return alipay::Base64::decodeString(encoded()); }, opensslDecode);
}
void BM_DataOfBase64String(benchmark::State& state) {
  againstOpenSsl(
      state, [] { return alipay::dataOfBase64String(encoded()); }, opensslDecode);
}
void BM_LenientDecode(benchmark::State& state) {
  againstOpenSsl(
      state, [] { return alipay::dataWithBase64EncodedString(encoded()); }, opensslDecode);
}
void BM_Base64Encoding(benchmark::State& state) {
  againstOpenSsl(
      state, [] { return alipay::base64Encoding(plain()); }, opensslEncode);
}
void BM_Base64EncodingWithLineLength76(benchmark::State& state) {
  againstOpenSsl(
      state, [] { return alipay::base64EncodingWithLineLength(plain(), 76); }, opensslEncode);
}

BENCHMARK(BM_StrictDecodeString)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataOfBase64String)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LenientDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64Encoding)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64EncodingWithLineLength76)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
