// One order signature (PEM read from memory, key check, sign) beside a bare EVP sign with a
// key already loaded; "ratio" is how many bare signs one order signature costs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "payments/alipay/rsa_data_signer.h"
#include "tests/payments_alipay/rsa_test_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kOrder =
    "partner=\"2088000000000000\"&seller_id=\"pay@example.com\"&out_trade_no=\"N42\"&"
    "subject=\"iosKestrane支付\"&body=\"goods\"&total_fee=\"0.01\"&"
    "notify_url=\"https://n.example/notify\"&service=\"mobile.securitypay.pay\"&"
    "payment_type=\"1\"&_input_charset=\"utf-8\"&it_b_pay=\"30m\"";

std::size_t bareSign(EVP_PKEY* key, const std::string& text) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char signature[1024];
  std::size_t length = sizeof signature;
  EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
  EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(text.data()),
                 text.size());
  EVP_MD_CTX_free(ctx);
  return length;
}

void BM_SignStringAgainstBareSign(benchmark::State& state) {
  alipay_test::PkeyPtr key = alipay_test::makeRsaKey(static_cast<unsigned>(state.range(0)));
  alipay::RSADataSigner signer(alipay_test::privateKeyBody(key.get()));
  double ours = 0;
  double bare = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto signature = signer.signString(kOrder);
    auto middle = Clock::now();
    std::size_t length = bareSign(key.get(), kOrder);
    auto end = Clock::now();
    benchmark::DoNotOptimize(signature);
    benchmark::DoNotOptimize(length);
    double oursSeconds = std::chrono::duration<double>(middle - start).count();
    ours += oursSeconds;
    bare += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(oursSeconds);
  }
  state.counters["bare_sign_us"] = bare / static_cast<double>(state.iterations()) * 1e6;
  state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_SignStringAgainstBareSign)
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
