// The WeChat library stand-in: which pay requests it hands to WeChat, and which return URLs
// become which responses.
#include "clients/wechat_library.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "tests/support/test_process.h"

namespace {

using clients::WeChatLibrary;
using clients::WeChatPayRequest;
using clients::WeChatResponse;

// Keeps every response passed to onWeChatResponse, in order.
struct RecordingReceiver : clients::WeChatResponseReceiver {
  void onWeChatResponse(const WeChatResponse& response) override { responses.push_back(response); }
  std::vector<WeChatResponse> responses;
};

// A request with every field set; the prepay id holds an "&" and the package an "=", which the pay
// URL has to escape.
WeChatPayRequest completeRequest() {
  return {"wxapp", "1900000109", "wx2014&x", "NONCE", 1700000000, "Sign=WXPay", "SIGN"};
}

TEST(WeChatLibraryTest, PayRequestsAreRefusedUnlessCompleteAndRegistered) {
  struct Case {
    const char* name;
    bool registered;
    // Each case edits a copy of the complete request through a lambda without captures, which
    // converts to this function pointer.
    void (*change)(WeChatPayRequest&);
    bool accepted;
  };
  const Case cases[] = {
      {"complete", true, [](WeChatPayRequest&) {}, true},
      {"nothing registered", false, [](WeChatPayRequest&) {}, false},
      {"empty package", true, [](WeChatPayRequest& r) { r.package.clear(); }, false},
      {"empty partner id", true, [](WeChatPayRequest& r) { r.partnerId.clear(); }, false},
      {"empty prepay id", true, [](WeChatPayRequest& r) { r.prepayId.clear(); }, false},
      {"empty sign", true, [](WeChatPayRequest& r) { r.sign.clear(); }, false},
      {"empty nonce", true, [](WeChatPayRequest& r) { r.nonce.clear(); }, false},
      {"open id and timestamp are not checked", true,
       [](WeChatPayRequest& r) {
         r.openId.clear();
         r.timestamp = 0;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestProcess process;
    auto& library = WeChatLibrary::shared();
    if (c.registered) library.registerAppId("wxregistered", "test");
    auto request = completeRequest();
    c.change(request);
    EXPECT_EQ(library.sendPayRequest(request), c.accepted);
    // An accepted request opens exactly one URL and a refused one opens none.
    EXPECT_EQ(platform::Application::shared().openedUrls().size(), c.accepted ? 1u : 0u);
  }
}

TEST(WeChatLibraryTest, AcceptedRequestOpensWeChatUnderTheRegisteredId) {
  testing_support::TestProcess process;
  auto& library = WeChatLibrary::shared();
  library.registerAppId("wxregistered", "test");
  EXPECT_TRUE(library.sendPayRequest(completeRequest()));
  ASSERT_EQ(platform::Application::shared().openedUrls().size(), 1u);
  // The URL carries the registered id rather than the request's own "wxapp", and the values are
  // percent-escaped: "&" as %26 and "=" as %3D.
  EXPECT_EQ(platform::Application::shared().openedUrls()[0],
            "weixin://app/wxregistered/pay/?partnerid=1900000109&prepayid=wx2014%26x"
            "&noncestr=NONCE&timestamp=1700000000&package=Sign%3DWXPay&sign=SIGN");

  // With weixin unopenable the request is refused, yet payRequestCount counts it too: 2 after one
  // accepted and one refused.
  platform::Application::shared().setCanOpenScheme("weixin", false);
  EXPECT_FALSE(library.sendPayRequest(completeRequest())) << "WeChat cannot be opened";
  EXPECT_EQ(library.payRequestCount(), 2);
}

TEST(WeChatLibraryTest, ReturnUrlsBecomeResponses) {
  struct Case {
    const char* url;
    bool handled;
    std::optional<WeChatResponse::Kind> kind;
    int errorCode;
    std::optional<std::string> errorText;
  };
  using Kind = WeChatResponse::Kind;
  // The scheme has to match the registered id but ignores case; host pay, with or without a slash
  // and no further path, gives a payment. ret must be an integer in range, otherwise the kind is
  // other; notifyStr is passed still percent-encoded, and when absent there is no text. Any other
  // scheme and any text that is no URL are not handled.
  const Case cases[] = {
      {"wxregistered://pay/?ret=0&notifyStr=", true, Kind::payment, 0, ""},
      {"wxregistered://pay/?ret=-2&notifyStr=%E7%94%A8", true, Kind::payment, -2, "%E7%94%A8"},
      {"wxregistered://pay?notifyStr=x&ret=-1", true, Kind::payment, -1, "x"},
      {"wxregistered://pay/?ret=5", true, Kind::payment, 5, std::nullopt},
      {"WXREGISTERED://pay/?ret=0", true, Kind::payment, 0, std::nullopt},
      {"wxregistered://pay/?ret=abc", true, Kind::other, 0, std::nullopt},
      {"wxregistered://pay/?ret=99999999999", true, Kind::other, 0, std::nullopt},
      {"wxregistered://pay/?notifyStr=x", true, Kind::other, 0, std::nullopt},
      {"wxregistered://share?code=200", true, Kind::other, 0, std::nullopt},
      {"wxregistered://pay/extra?ret=0", true, Kind::other, 0, std::nullopt},
      {"wxother://pay/?ret=0", false, std::nullopt, 0, std::nullopt},
      {"alisdk://safepay/?resultStatus=9000", false, std::nullopt, 0, std::nullopt},
      {"not a url", false, std::nullopt, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    testing_support::TestProcess process;
    WeChatLibrary::shared().registerAppId("wxregistered", "test");
    RecordingReceiver receiver;
    // The return value says whether the URL was taken; responses of kind other count as taken too.
    EXPECT_EQ(WeChatLibrary::shared().handleReturnUrl(c.url, &receiver), c.handled);
    ASSERT_EQ(receiver.responses.size(), c.kind ? 1u : 0u);
    if (!c.kind) continue;
    EXPECT_EQ(receiver.responses[0].kind, *c.kind);
    // Every response keeps the URL it came from.
    EXPECT_EQ(receiver.responses[0].url, c.url);
    if (*c.kind == Kind::payment) {
      EXPECT_EQ(receiver.responses[0].errorCode, c.errorCode);
      EXPECT_EQ(receiver.responses[0].errorText, c.errorText);
    }
  }
}

TEST(WeChatLibraryTest, ReturnUrlsAreIgnoredInARunWithoutRegistration) {
  testing_support::TestProcess process;
  RecordingReceiver receiver;
  // Before registerAppId in this run, the registered scheme is not recognised and no response is
  // made.
  EXPECT_FALSE(WeChatLibrary::shared().handleReturnUrl("wxregistered://pay/?ret=0", &receiver));
  EXPECT_TRUE(receiver.responses.empty());
  WeChatLibrary::shared().registerAppId("wxregistered", "test");
  // A taken URL needs no receiver; a null one is accepted.
  EXPECT_TRUE(WeChatLibrary::shared().handleReturnUrl("wxregistered://pay/?ret=0", nullptr))
      << "no receiver is fine";
}

}  // namespace
