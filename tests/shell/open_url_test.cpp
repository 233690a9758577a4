// The application delegate's open-URL callback: what is told in which order, what it answers,
// and WeChat's payment responses read back from the page.
#include <gtest/gtest.h>

#include "clients/alipay_library.h"
#include "clients/share_library.h"
#include "clients/wechat_library.h"
#include "container/notifications.h"
#include "platform/notification_center.h"
#include "platform/trace.h"
#include "shell/deployment_settings.h"
#include "tests/support/app_harness.h"

namespace {

using testing_support::AppHarness;

// Set up before each test: the observer records each open-URL notification's object as a string.
// It also traces "test: notification", so the notification takes its place in routing() among the
// other lines. Captured output is cleared afterwards, so launch traces never show.
class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::NotificationCenter::defaultCenter().addObserver(
        container::kPluginHandleOpenUrlNotification, [this](const platform::Notification& n) {
          notified.push_back(std::any_cast<std::string>(n.object));
          platform::trace("test", "notification");
        });
    app->testProcess().clearCaptured();
  }

  bool open(const std::optional<std::string>& url) {
    // Opens the URL as if it came from the application with that bundle id, with no annotation.
    bool answer = app->application().openFromOutside(url, "com.tencent.xin", nullptr);
    // Lets queued work, such as page calls and library callbacks, run before the test reads
    // anything. The answer is taken before that.
    app->runUntilIdle();
    return answer;
  }

  // Trace lines "who: what" of the kinds that show the routing.
  std::vector<std::string> routing() {
    std::vector<std::string> lines;
    for (const auto& line : app->testProcess().traceLines()) {
      // Keeps only the trace sources that show routing, as "who: what", in the order they were
      // traced.
      if (line.who == "test" || line.who == "shell" || line.who == "alipay" ||
          line.who == "wechat" || line.who == "share" || line.who == "page") {
        lines.push_back(line.who + ": " + line.what);
      }
    }
    return lines;
  }

  std::vector<platform::Json> paymentCalls() {
    std::vector<platform::Json> calls;
    for (const auto& entry : app->received()) {
      // Collects the args of every Payment.callback the page received. The page's record is not
      // cleared by clearCaptured, so it grows across cases.
      if (entry["call"] == "Payment.callback") calls.push_back(entry["args"]);
    }
    return calls;
  }

  // The WeChat app id from the deployment settings, used below as a return URL's scheme.
  std::string appId() { return shell::deploymentSettings().weChatAppId; }

  // The container's page call for the page's own open-URL handler; the test URLs need no
  // escaping.
  static std::string openUrlCall(const std::string& url) {
    // Must match the traced page call character for character, since tests compare whole trace
    // lines.
    return "if (typeof window.handleOpenURL === 'function') window.handleOpenURL(\"" + url + "\");";
  }

  // Held in an optional so a test can replace the whole application with emplace, which destroys
  // the old one first.
  std::optional<AppHarness> app{std::in_place};
  std::vector<std::string> notified;
};

TEST_F(OpenUrlTest, NoUrlAnswersNoAndTellsNobody) {
  // With no URL the delegate answers false, sends no notification and traces no routing at all.
  EXPECT_FALSE(open(std::nullopt));
  EXPECT_TRUE(notified.empty());
  EXPECT_TRUE(routing().empty());
}

// An unknown URL still answers true. It goes first to the page's own handler, then to the
// notification, then to the Alipay, WeChat and share libraries in that order.
TEST_F(OpenUrlTest, UnknownUrlGoesEverywhereInOrderAndAnswersYes) {
  EXPECT_TRUE(open("nobody://knows/this"));
  EXPECT_EQ(notified, std::vector<std::string>{"nobody://knows/this"});
  EXPECT_EQ(routing(), (std::vector<std::string>{
                           "page: " + openUrlCall("nobody://knows/this"),
                           "test: notification",
                           "shell: return URL to the Alipay library",
                           "shell: return URL to the WeChat library",
                           "shell: return URL to the share library",
                       }));
  EXPECT_TRUE(app->testProcess().logContains("url = nobody://knows/this"));
  EXPECT_EQ(app->received().back()["call"], "handleOpenURL") << "the page's own handler hears it";
}

TEST_F(OpenUrlTest, AlipayActsBeforeWeChatSeesTheUrl) {
  clients::WeChatLibrary::shared().registerAppId(appId(), "test");
  clients::AlipayLibrary::shared().payOrderString(
      "a=\"1\"&sign=\"s\"&sign_type=\"RSA\"", "alisdk",
      [](const platform::Json&) { platform::trace("test", "alipay result"); });
  app->testProcess().clearCaptured();
  EXPECT_TRUE(open(appId() + "://safepay/?resultStatus=9000"));
  auto lines = routing();
  // Index of a line, or lines.size() when it is absent.
  auto at = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  // Because a missing line has index size, each EXPECT_LT also fails when its left line is
  // missing. The last one checks that the final line is present.
  EXPECT_LT(at("test: notification"), at("test: alipay result"));
  EXPECT_LT(at("test: alipay result"), at("shell: return URL to the WeChat library"));
  EXPECT_LT(at("shell: return URL to the WeChat library"), at("wechat: response of another kind"));
  EXPECT_LT(at("wechat: response of another kind"), at("shell: return URL to the share library"));
  EXPECT_LT(at("shell: return URL to the share library"), static_cast<long>(lines.size()));
  EXPECT_TRUE(paymentCalls().empty()) << "a response that is not a payment reaches no page";
}

// A share return through the WeChat scheme is seen by WeChat as another kind of response. The
// share library then ends it with code 200, and the page gets UMShare.callback but no payment
// call.
TEST_F(OpenUrlTest, ShareReturnFromWeChatIsNoPaymentAndEndsTheShare) {
  app->page("app.share('Orders', 'https://example.com/o')");
  app->runUntilIdle();
  ASSERT_TRUE(clients::ShareLibrary::shared().chooseTarget("wxsession"));
  app->testProcess().clearCaptured();
  EXPECT_TRUE(open(appId() + "://share?code=200"));
  auto lines = routing();
  auto at = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  EXPECT_LT(at("wechat: response of another kind"), at("shell: return URL to the share library"));
  EXPECT_LT(at("shell: return URL to the share library"),
            at("share: share finished with code 200"));
  EXPECT_LT(at("share: share finished with code 200"), static_cast<long>(lines.size()));
  EXPECT_TRUE(paymentCalls().empty());
  EXPECT_EQ(app->received().back()["call"], "UMShare.callback");
}

// Codes reach the page as strings, with the smallest int value too. Since the page's record
// accumulates across cases, case i expects i + 1 payment calls.
TEST_F(OpenUrlTest, PaymentCodesReachThePageAsText) {
  clients::WeChatLibrary::shared().registerAppId(appId(), "demo 2.0");
  struct Case {
    std::string query;
    std::string code;
  };
  const Case cases[] = {{"ret=0&notifyStr=", "0"},
                        {"ret=-2&notifyStr=%E7%94%A8%E6%88%B7", "-2"},
                        {"ret=-2147483648", "-2147483648"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].query);
    app->testProcess().clearCaptured();
    std::string url = appId() + "://pay/?" + cases[i].query;
    EXPECT_TRUE(open(url));
    auto calls = paymentCalls();
    ASSERT_EQ(calls.size(), i + 1);
    EXPECT_EQ(calls.back(), (platform::Json{"WXPay", cases[i].code}));
    EXPECT_EQ(app->testProcess().traced("page"),
              (std::vector<std::string>{
                  openUrlCall(url), "window.Payment.callback('WXPay', '" + cases[i].code + "');"}));
  }
}

TEST_F(OpenUrlTest, PaymentReturnInARunThatNeverRegisteredReachesNoPage) {
  // Without a registration in this run, a pay return reaches only the page's open-URL handler.
  EXPECT_TRUE(open(appId() + "://pay/?ret=0&notifyStr="));
  EXPECT_TRUE(paymentCalls().empty());

  // Registered in one run, returned to in the next over the same home: the registration is
  // gone with the first run.
  auto home = testing_support::makeTempDir("kestrane-home");
  AppHarness::Options options;
  options.process.appHome = home;
  options.process.keepHome = true;
  // Starts a run over a home directory that outlives it, then registers in that run.
  app.emplace(options);
  std::string url = appId() + "://pay/?ret=0&notifyStr=";
  clients::WeChatLibrary::shared().registerAppId(appId(), "demo 2.0");
  options.process.keepHome = false;
  // With keepHome now false, a new run starts over the same home; the registration made in the
  // previous run does not carry into it.
  app.emplace(options);
  EXPECT_TRUE(open(url));
  EXPECT_TRUE(paymentCalls().empty());
  EXPECT_EQ(app->testProcess().traced("page"), std::vector<std::string>{openUrlCall(url)});
}

TEST_F(OpenUrlTest, AlipayReturnWithNothingWaitingReachesNoPage) {
  // An Alipay return with no payment waiting produces only the page handler call.
  EXPECT_TRUE(open("alisdk://safepay/?resultStatus=9000"));
  EXPECT_TRUE(paymentCalls().empty());
  EXPECT_EQ(app->testProcess().traced("page"),
            std::vector<std::string>{openUrlCall("alisdk://safepay/?resultStatus=9000")});
}

}  // namespace
