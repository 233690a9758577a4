// Return URLs: any URL through the application's open-URL path reaches the page's
// handleOpenURL exactly as it was given. With an Alipay payment waiting and a share waiting
// for its target's return (or not), a WeChat payment return, an Alipay return, a share
// return or any other URL makes exactly the payment and share page calls documented for it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "clients/alipay_library.h"
#include "clients/share_library.h"
#include "clients/wechat_library.h"
#include "fuzz/support/fuzz_app.h"
#include "platform/url.h"
#include "platform/utf8.h"
#include "shell/deployment_settings.h"
#include "shell/share_trigger.h"

namespace {

using platform::Json;

const shell::DeploymentSettings& settings() {
  return shell::deploymentSettings();
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A signed 32-bit decimal, as WeChat writes its code: an optional "-" and digits only.
std::optional<std::int32_t> decimalOf(const std::string& text) {
  std::size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
  if (digitsFrom == text.size() || text.size() > 16) return std::nullopt;
  long long value = 0;
  for (std::size_t i = digitsFrom; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (digitsFrom == 1) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// A code text: mostly a number, sometimes anything.
std::string codeText(FuzzedDataProvider& input, std::int32_t likely) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return std::to_string(likely);
    case 1:
      return std::to_string(input.ConsumeIntegral<std::int32_t>());
    case 2:
      return std::to_string(input.ConsumeIntegral<std::int64_t>());
    default:
      return platform::percentEncode(input.ConsumeRandomLengthString(12));
  }
}

// The scheme under which the share waiting for its target's return expects it, if any.
std::optional<std::string> waitingShareScheme() {
  const auto& sheet = clients::ShareLibrary::shared().currentSheet();
  if (!sheet || sheet->chosenTarget.empty()) return std::nullopt;
  if (sheet->chosenTarget.rfind("wx", 0) == 0) return settings().weChatAppId;
  return "tencent" + settings().qqShareAppId;
}

void startAlipayPayment() {
  fuzzing::page("app.call('ALPay', 'pay', ['F1', '0.01', 'https://example.com/n', 'goods'])");
  fuzzing::app().runUntilIdle();
  fuzzing::check(clients::AlipayLibrary::shared().paymentWaiting(), "an Alipay payment waits");
}

// A share begun by the page's share link, waiting for its target's return.
void startShare(const std::string& target) {
  auto& app = fuzzing::app();
  // No image is loaded from a file URL, so nothing leaves the machine.
  std::string url = app.webView().url() + std::string(shell::kShareMarker) + "fuzz" +
                    std::string(shell::kShareFieldSeparator) + "https://example.com/l" +
                    std::string(shell::kShareFieldSeparator) + "file:///nonexistent.png";
  app.viewController().shouldStartLoadWithRequest(app.webView(), {url},
                                                  platform::NavigationType::Other);
  fuzzing::check(clients::ShareLibrary::shared().chooseTarget(target), "the target is chosen",
                 target);
  app.runUntilIdle();
}

// The page calls the URL should make besides handleOpenURL, as {call, args}; none when only
// limits are known (any other URL).
struct Expected {
  std::optional<Json> calls;
  bool mayPayWeChat = false;  // the URL is of the WeChat application id's scheme
};

// Once per process: the WeChat application id registered (as the WeChat Pay plug-in does
// before a payment) and the QQ application installed, so every return has a taker.
bool prepared() {
  clients::WeChatLibrary::shared().registerAppId(settings().weChatAppId, "fuzz");
  fuzzing::app().application().setCanOpenScheme("mqqapi", true);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& app = fuzzing::app();
  static bool ready = prepared();
  fuzzing::check(ready, "prepared");
  FuzzedDataProvider input(data, size);
  const auto setup = input.ConsumeIntegral<std::uint8_t>();
  auto& alipay = clients::AlipayLibrary::shared();
  if ((setup & 1) && !alipay.paymentWaiting()) startAlipayPayment();
  static const char* const targets[] = {"wxsession", "wxtimeline", "qq", "qzone"};
  // Starting a share costs more than the rest of the input, so a waiting one is kept.
  if ((setup & 2) && !waitingShareScheme()) startShare(targets[(setup >> 2) & 3]);
  fuzzing::forgetReceived();

  const bool paymentWaiting = alipay.paymentWaiting();
  const std::optional<std::string> shareScheme = waitingShareScheme();
  std::string url;
  Expected expected;
  switch ((setup >> 4) & 3) {
    case 1: {
      std::string ret = codeText(input, 0);
      url = settings().weChatAppId + "://pay/?ret=" + ret +
            "&notifyStr=" + platform::percentEncode(input.ConsumeRandomLengthString(12));
      expected.calls = Json::array();
      expected.mayPayWeChat = true;
      if (auto code = decimalOf(ret)) {
        expected.calls->push_back(
            {{"call", "Payment.callback"}, {"args", {"WXPay", std::to_string(*code)}}});
      }
      break;
    }
    case 2: {
      std::optional<std::string> status;
      if (input.ConsumeBool()) status = input.ConsumeRandomLengthString(12);
      url = "alisdk://safepay/?" +
            (status ? "resultStatus=" + platform::percentEncode(*status) + "&" : "") +
            "memo=" + platform::percentEncode(input.ConsumeRandomLengthString(12));
      expected.calls = Json::array();
      if (paymentWaiting) {
        // A value that does not decode to UTF-8 is taken as written.
        std::string shown = !status                          ? "(null)"
                            : platform::isValidUtf8(*status) ? *status
                                                             : platform::percentEncode(*status);
        expected.calls->push_back({{"call", "Payment.callback"}, {"args", {"ALPay", shown}}});
      }
      break;
    }
    case 3: {
      std::string scheme =
          input.ConsumeBool() ? settings().weChatAppId : "tencent" + settings().qqShareAppId;
      std::string code = codeText(input, 200);
      url = scheme + "://share?code=" + code;
      expected.calls = Json::array();
      if (shareScheme == scheme) {
        expected.calls->push_back(
            {{"call", "UMShare.callback"}, {"args", {decimalOf(code) == 200 ? 1 : 0}}});
      }
      break;
    }
    default:
      url = input.ConsumeRemainingBytesAsString();
      expected.mayPayWeChat = lowered(url).rfind(lowered(settings().weChatAppId) + ":", 0) == 0;
      break;
  }
  // The page's texts are Unicode: bytes that are not UTF-8 cannot reach it as they are.
  if (!platform::isValidUtf8(url)) return 0;

  bool answered = app.application().openFromOutside(url, "com.tencent.xin", nullptr);
  app.runUntilIdle();
  // A URL holding U+0000 may be refused whole; it is never cut short.
  bool mayRefuse = url.find('\0') != std::string::npos;
  fuzzing::check(answered || mayRefuse, "the open-URL path takes the URL", url);
  Json received = fuzzing::pageValue("app.received");
  int calls = 0;
  Json others = Json::array();
  for (const auto& entry : received) {
    if (entry["call"] != "handleOpenURL") {
      others.push_back(entry);
      continue;
    }
    ++calls;
    fuzzing::check(entry["args"] == Json::array({url}), "handleOpenURL receives exactly the URL",
                   url + "\n" + entry.dump());
  }
  fuzzing::check(calls == (answered ? 1 : 0), "handleOpenURL is called once for a taken URL", url);

  const std::string detail = url + "\n" + others.dump();
  if (expected.calls && answered) {
    fuzzing::check(others == *expected.calls, "the URL makes exactly its documented page calls",
                   detail + "\n" + expected.calls->dump());
  }
  int alipayCalls = 0;
  int weChatCalls = 0;
  int shareCalls = 0;
  for (const auto& entry : others) {
    const Json& args = entry["args"];
    if (entry["call"] == "UMShare.callback") {
      ++shareCalls;
      fuzzing::check(args == Json::array({0}) || args == Json::array({1}),
                     "the share result is 1 or 0", detail);
      continue;
    }
    fuzzing::check(entry["call"] == "Payment.callback" && args.size() == 2 &&
                       (args[0] == "ALPay" || args[0] == "WXPay") && args[1].is_string(),
                   "only payment and share page calls", detail);
    ++(args[0] == "ALPay" ? alipayCalls : weChatCalls);
  }
  fuzzing::check(alipayCalls == (paymentWaiting && !alipay.paymentWaiting() ? 1 : 0),
                 "an Alipay return ends the waiting payment with one page call", detail);
  fuzzing::check(shareCalls <= (shareScheme ? 1 : 0), "a share result only for a waiting share",
                 detail);
  fuzzing::check(weChatCalls <= (expected.mayPayWeChat ? 1 : 0),
                 "a WeChat payment result only for the application id's scheme", detail);
  return 0;
}
