// Order signatures beside a bare EVP sign with a key already loaded; "ratio" is how many bare
// signs one order signature costs. A signer made for each payment, as the plug-in does, with
// a key text already used once; and the first signing with a key text not seen before (read,
// check and sign).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/beside_anchor.h"
#include "payments/alipay/rsa_data_signer.h"
#include "payments/alipay/rsa_sign.h"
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

template <class Ours>
void againstBareSign(benchmark::State& state, EVP_PKEY* key, Ours ours) {
  bench_support::timeBesideAnchor<Clock>(state, "bare_sign", ours,
                                         [&] { return bareSign(key, kOrder); });
}

void BM_SignStringAgainstBareSign(benchmark::State& state) {
  alipay_test::PkeyPtr key = alipay_test::makeRsaKey(static_cast<unsigned>(state.range(0)));
  const std::string body = alipay_test::privateKeyBody(key.get());
  if (!alipay::RSADataSigner(body).signString(kOrder)) state.SkipWithError("no signature");
  againstBareSign(state, key.get(), [&] { return alipay::RSADataSigner(body).signString(kOrder); });
}
BENCHMARK(BM_SignStringAgainstBareSign)
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Every iteration's key text is new: the same key behind a different first line, which the
// PEM reader skips.
void BM_FirstSigningWithNewKeyText(benchmark::State& state) {
  alipay_test::PkeyPtr key = alipay_test::makeRsaKey(static_cast<unsigned>(state.range(0)));
  const std::string pem =
      alipay::RSADataSigner::formatPrivateKey(alipay_test::privateKeyBody(key.get()));
  std::uint64_t serial = 0;
  auto signWithNewText = [&] {
    const std::string text = "key " + std::to_string(serial++) + "\n" + pem;
    alipay::Data signature;
    std::uint32_t length = 0;
    return alipay::rsaSignWithKeyText(reinterpret_cast<const std::uint8_t*>(kOrder.data()),
                                      static_cast<std::int32_t>(kOrder.size()), signature, length,
                                      text);
  };
  if (signWithNewText() != 1) state.SkipWithError("no signature");
  againstBareSign(state, key.get(), signWithNewText);
}
BENCHMARK(BM_FirstSigningWithNewKeyText)
    ->Arg(1024)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
