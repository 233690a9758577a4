// Costs of the WeChat Pay handler's local work: signing a parameter set and reading an answer.
#include <benchmark/benchmark.h>

#include <string>

#include "payments/wechat/pay_requsest_handler.h"
#include "payments/wechat/xml_helper.h"

namespace {

// Ten fixed parameters, the same for every iteration.
wechat::ParameterSet prepaySet() {
  return {{"appid", "wxd930ea5d5a258f4f"},
          {"mch_id", "1900000109"},
          {"device_info", "APP-001"},
          {"nonce_str", "1804289383"},
          {"trade_type", "APP"},
          {"body", "V3支付测试"},
          {"notify_url", "http://notify.test/pub_v2/pay/notify.v2.php"},
          {"out_trade_no", "1700000000"},
          {"spbill_create_ip", "192.0.2.10"},
          {"total_fee", "1"}};
}

void BM_CreateMd5Sign(benchmark::State& state) {
  // The handler is initialised and given its key before it signs anything.
  wechat::payRequsestHandler handler({"127.0.0.1:1", "notify.test", "192.0.2.10"});
  handler.init("wxd930ea5d5a258f4f", "1900000109");
  handler.setKey("0123456789abcdef0123456789abcdef");
  auto set = prepaySet();
  for (auto _ : state) {
    benchmark::DoNotOptimize(handler.createMd5Sign(set));
    // getDebugifo runs on iterations whose count is a multiple of 1024.
    if (state.iterations() % 1024 == 0) handler.getDebugifo();
  }
}
BENCHMARK(BM_CreateMd5Sign);

void BM_ReadAnswer(benchmark::State& state) {
  const std::string answer =
      "<xml>\n<return_code><![CDATA[SUCCESS]]></return_code>\n"
      "<return_msg><![CDATA[OK]]></return_msg>\n<appid><![CDATA[wxd930ea5d5a258f4f]]></appid>\n"
      "<mch_id><![CDATA[1900000109]]></mch_id>\n<nonce_str><![CDATA[IITRi8Iabbblz1Jc]]></"
      "nonce_str>\n"
      "<sign><![CDATA[7921E432F65EB8ED0CE9755F0E86D72F]]></sign>\n"
      "<result_code><![CDATA[SUCCESS]]></result_code>\n"
      "<prepay_id><![CDATA[wx201411101639507cbf6ffd8b0779950874]]></prepay_id>\n"
      "<trade_type><![CDATA[APP]]></trade_type>\n</xml>";
  // One helper is reused, and startParse reads the whole answer again on each iteration.
  wechat::XMLHelper helper;
  for (auto _ : state) {
    helper.startParse(answer);
    benchmark::DoNotOptimize(helper.getDict().size());
  }
  // Bytes counted are the answer's length per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ReadAnswer);

}  // namespace

BENCHMARK_MAIN();
