// One verification by the verifier (key file written, read back, signature decoded and
// checked) beside a bare EVP verify with the key already loaded; "ratio" is how many bare
// verifies one verification costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/beside_anchor.h"
#include "payments/alipay/rsa_data_verifier.h"
#include "tests/payments_alipay/rsa_test_keys.h"
#include "tests/support/test_process.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kOrder = "partner=\"2088000000000000\"&out_trade_no=\"N42\"&total_fee=\"0.01\"";

bool bareVerify(EVP_PKEY* key, const std::vector<unsigned char>& signature) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key);
  bool ok =
      EVP_DigestVerify(ctx, signature.data(), signature.size(),
                       reinterpret_cast<const unsigned char*>(kOrder.data()), kOrder.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

void BM_VerifyStringAgainstBareVerify(benchmark::State& state) {
  testing_support::TestProcess process;
  alipay_test::PkeyPtr key = alipay_test::makeRsaKey(static_cast<unsigned>(state.range(0)));
  const auto signature = alipay_test::referenceSignature(key.get(), kOrder);
  const std::string signatureText = alipay_test::base64(signature);
  alipay::RSADataVerifier verifier(alipay_test::publicKeyBody(key.get()));
  if (!verifier.verifyString(kOrder, signatureText)) state.SkipWithError("does not verify");
  bench_support::timeBesideAnchor<Clock>(
      state, "bare_verify", [&] { return verifier.verifyString(kOrder, signatureText); },
      [&] { return bareVerify(key.get(), signature); });
}
BENCHMARK(BM_VerifyStringAgainstBareVerify)
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
