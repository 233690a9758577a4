// The push extension of the application delegate, with the whole application running: launch
// notifications, the push callbacks, activations and the alert routing as the page sees them.
#include "push/app_delegate_notification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/cookie_storage.h"
#include "platform/file_io.h"
#include "platform/notification_center.h"
#include "platform/push_service.h"
#include "shell/app_delegate.h"
#include "tests/support/app_harness.h"

namespace {

using platform::Application;
using platform::ApplicationState;
using platform::Json;
using platform::PushService;
using testing_support::AppHarness;

// The alert begins with the new-order text and is followed by A7, so routing carries only the
// matched beginning. orderId sits at the top level beside aps.
const Json kNewOrder = {{"aps", {{"alert", "新订单来了,A7"}, {"sound", "default"}}},
                        {"orderId", "A7"}};

// Puts the notification under the remote-notification key of the launch options the harness
// process starts with.
AppHarness::Options launchedFrom(const Json& notification) {
  AppHarness::Options options;
  options.process.launchOptions = {{platform::kLaunchOptionsRemoteNotificationKey, notification}};
  return options;
}

class PushExtensionTest : public ::testing::Test {
 protected:
  // Defaults to a harness with no options, which launches the application normally.
  explicit PushExtensionTest(AppHarness::Options options = {}) : app_(std::move(options)) {}

  push::AppDelegateNotification& extension() {
    // A reference dynamic_cast throws std::bad_cast if the delegate's extension is not the push
    // extension.
    return dynamic_cast<push::AppDelegateNotification&>(*app_.delegate().extension());
  }
  std::shared_ptr<push::PushPlugin> plugin() {
    return push::AppDelegateNotification::pluginForService(app_.delegate(), "PushPlugin");
  }
  void registerPage() {
    // Registers onPush as the page's ecb. Deliveries that reach the page depend on this.
    app_.call("PushPlugin", "register", Json::array({{{"alert", "true"}, {"ecb", "onPush"}}}));
  }
  void deliverWhile(ApplicationState state, const Json& notification) {
    // The service must report the delivery as made. Running until idle lets the delegate's
    // handling and any page call finish before checks.
    ASSERT_TRUE(PushService::shared().deliverRemoteNotification(notification, state));
    app_.runUntilIdle();
  }
  void activate() {
    app_.application().activate();
    app_.runUntilIdle();
  }
  // The page functions called, in order, as "name:first argument".
  std::vector<std::string> received() {
    std::vector<std::string> out;
    for (const auto& entry : app_.received()) {
      // A non-string first argument is dumped as compact JSON, e.g.
      // onPush:{"n":"1","foreground":"0"}.
      const Json& first = entry["args"][0];
      out.push_back(entry["call"].get<std::string>() + ":" +
                    (first.is_string() ? first.get<std::string>() : first.dump()));
    }
    return out;
  }
  long badge() { return app_.application().applicationIconBadgeNumber(); }

  AppHarness app_;
};

// The badge is set to 4 before launch to show that launch clears it to 0. The held launch
// notification is consumed and routing runs toUrl before the page registers.
TEST(PushExtensionLaunch, NewOrderNotificationRoutesAtFirstActivation) {
  AppHarness::Options options = launchedFrom(kNewOrder);
  // Holding the launch back lets the badge be set before the delegate runs.
  options.launch = false;
  AppHarness app(options);
  app.application().setApplicationIconBadgeNumber(4);
  app.launch();
  auto& extension = dynamic_cast<push::AppDelegateNotification&>(*app.delegate().extension());
  EXPECT_EQ(app.application().applicationIconBadgeNumber(), 0);
  EXPECT_FALSE(extension.launchNotification());
  auto pageCalls = app.testProcess().traced("page");
  ASSERT_FALSE(pageCalls.empty());
  // The script carries only the matched beginning, not the A7 that follows it.
  EXPECT_EQ(pageCalls.back(), "window.toUrl('新订单来了,')");
  Json received = app.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["call"], "toUrl");
  EXPECT_EQ(received[0]["args"], Json::array({"新订单来了,"}));

  // The delivery waits in the plug-in until the page registers.
  auto plugin = push::AppDelegateNotification::pluginForService(app.delegate(), "PushPlugin");
  // Until the page registers, the plug-in keeps the notification as its message.
  ASSERT_TRUE(plugin->notificationMessage());
  app.call("PushPlugin", "register", Json::array({{{"ecb", "onPush"}}}));
  received = app.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1]["call"], "onPush");
  // The payload is flattened, so aps entries sit beside orderId. foreground is "0" because the
  // notification came from launch, not an active delivery.
  EXPECT_EQ(received[1]["args"][0], (Json{{"alert", "新订单来了,A7"},
                                          {"sound", "default"},
                                          {"orderId", "A7"},
                                          {"foreground", "0"}}));
}

// While active, the badge stays at 3 and no toUrl routing runs. The payload goes straight to
// onPush with foreground "1", and nothing is kept as a launch notification.
TEST_F(PushExtensionTest, ActiveNotificationIsDeliveredAtOnceWithoutRouting) {
  registerPage();
  app_.application().setApplicationIconBadgeNumber(3);
  deliverWhile(ApplicationState::Active, kNewOrder);
  EXPECT_EQ(badge(), 3);
  EXPECT_EQ(
      received(),
      std::vector<std::string>{
          R"(onPush:{"alert":"新订单来了,A7","sound":"default","orderId":"A7","foreground":"1"})"});
  EXPECT_FALSE(extension().launchNotification());
}

// With no registration yet, the delivery is held and the plug-in is marked inline. Registering
// later delivers it with foreground "0" even though it arrived while active.
TEST_F(PushExtensionTest, ActiveNotificationWaitsUntilThePageRegisters) {
  deliverWhile(ApplicationState::Active, {{"n", "1"}});
  EXPECT_TRUE(received().empty());
  EXPECT_TRUE(plugin()->isInline());
  registerPage();
  EXPECT_EQ(received(), std::vector<std::string>{R"(onPush:{"n":"1","foreground":"0"})"});
}

// Two deliveries while not active are held. On activation only the later one is handed over, after
// routing has called toUrl with its text cut at the full stop. The badge is cleared.
TEST_F(PushExtensionTest, OnlyTheLastInactiveNotificationIsHandedOverRoutingFirst) {
  registerPage();
  deliverWhile(ApplicationState::Background, {{"aps", {{"alert", "新订单来了,first"}}}});
  deliverWhile(ApplicationState::Inactive, {{"aps", {{"alert", "Velmora：10月集训。"}}}});
  EXPECT_TRUE(received().empty());
  app_.application().setApplicationIconBadgeNumber(2);
  activate();
  EXPECT_EQ(badge(), 0);
  EXPECT_EQ(received(), (std::vector<std::string>{
                            "toUrl:Velmora：10月集训",
                            R"(onPush:{"alert":"Velmora：10月集训。","foreground":"0"})"}));
}

TEST_F(PushExtensionTest, ActivationWithoutANotificationOnlyClearsTheBadge) {
  registerPage();
  app_.application().setApplicationIconBadgeNumber(5);
  // Count of page scripts before activation; it must not grow when nothing is waiting.
  std::size_t pageCalls = app_.testProcess().traced("page").size();
  app_.application().setApplicationState(ApplicationState::Inactive);
  activate();
  EXPECT_EQ(badge(), 0);
  EXPECT_EQ(app_.testProcess().traced("page").size(), pageCalls);
}

// Each case is delivered in the background, then the trace is cleared so only activation's page
// trace is compared. That trace must be the single no-call note, and the page receives nothing.
TEST_F(PushExtensionTest, UnmatchedAlertCallsNothingAndTheTraceSaysWhy) {
  struct Case {
    const char* name;
    Json notification;
  };
  const Case cases[] = {
      {"no alert", {{"orderId", "A7"}}},
      {"another alert", {{"aps", {{"alert", "hello"}}}}},
      {"fullwidth comma", {{"aps", {{"alert", "新订单来了，A7"}}}}},
      {"alert as a dictionary", {{"aps", {{"alert", {{"body", "新订单来了,A7"}}}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deliverWhile(ApplicationState::Background, c.notification);
    app_.testProcess().clearCaptured();
    activate();
    EXPECT_EQ(app_.testProcess().traced("page"),
              std::vector<std::string>{"(no call: the alert matches neither routing text)"});
    EXPECT_TRUE(received().empty());
  }
}

// The token answers the registration as lowercase hex. After unregister, a later error goes to the
// unregister's callback id, which was answered already. The result trace therefore records the
// error as reaching nothing.
TEST_F(PushExtensionTest, TokenAndErrorReachThePlugin) {
  PushService::shared().answerRegistrationsWithToken({0x0a, 0xff, 0x00, 0x12});
  registerPage();
  EXPECT_EQ(app_.pageValue("app.lastAnswer().message"), "0aff0012");
  PushService::shared().deliverRegistrationError({"push", 1, "denied"});
  app_.call("PushPlugin", "unregister", Json::array());
  PushService::shared().deliverRegistrationError({"push", 1, "denied"});
  app_.runUntilIdle();
  // The unregister has answered already: the error reaches nothing.
  EXPECT_EQ(app_.testProcess().traced("result").back(),
            "\"" + *plugin()->callbackId() +
                "\" status 9 \" - denied\" (reaches nothing: no callback waits for this id; it "
                "was answered already, or its page has gone)");
}

// Posting did-finish-launching replaces the held launch notification. Options whose notification
// key is missing or not a dictionary clear it, while no options at all leave it in place.
TEST_F(PushExtensionTest, LaunchOptionsWithoutANotificationKeepNothing) {
  struct Case {
    const char* name;
    Json options;
  };
  const Case cases[] = {
      {"other launch options", {{"UIApplicationLaunchOptionsURLKey", "x://y"}}},
      {"not a dictionary", {{platform::kLaunchOptionsRemoteNotificationKey, "text"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded before each post so that clearing is observable.
    extension().setLaunchNotification(Json{{"held", "1"}});
    platform::NotificationCenter::defaultCenter().post(
        {platform::kDidFinishLaunchingNotification, &app_.application(), c.options});
    EXPECT_FALSE(extension().launchNotification());
  }
  // Without launch options nothing changes.
  extension().setLaunchNotification(Json{{"held", "1"}});
  platform::NotificationCenter::defaultCenter().post(
      {platform::kDidFinishLaunchingNotification, &app_.application(), std::nullopt});
  EXPECT_TRUE(extension().launchNotification());
}

// The training-section text passes through unchanged up to the full stop, quotes, backslash, CR
// and LF included, and the rest after the stop is dropped.
TEST_F(PushExtensionTest, TrainingSectionAlertReachesThePage) {
  deliverWhile(ApplicationState::Inactive,
               {{"aps", {{"alert", "Velmora：10点 \"集合\"\\A\r\n。明天"}}}});
  activate();
  Json calls = app_.received();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["call"], "toUrl");
  EXPECT_EQ(calls[0]["args"], Json::array({"Velmora：10点 \"集合\"\\A\r\n"}));
}

// Records what the delegate's initialiser had done when the start step ran.
class ObservingExtension : public push::AppDelegateNotification {
 public:
  // Reads the cookie policy before running the base start, so the test can tell whether the
  // delegate's initialiser had set it yet.
  void start(shell::AppDelegate& delegate) override {
    policyAtStart = platform::CookieStorage::shared().cookieAcceptPolicy();
    push::AppDelegateNotification::start(delegate);
  }
  // Starts at Always, so seeing a different value proves start ran and recorded the policy before
  // the initialiser set it.
  platform::CookieAcceptPolicy policyAtStart = platform::CookieAcceptPolicy::Always;
};

TEST(PushExtensionStart, RunsBeforeTheDelegatesInitialiser) {
  testing_support::TestProcess process;
  // A raw pointer into the extension the delegate owns; it is valid only while the delegate lives.
  ObservingExtension* made = nullptr;
  // The factory is called while the delegate is constructed, which is what lets start run ahead of
  // the initialiser.
  shell::AppDelegate::attachExtension([&made] {
    auto extension = std::make_unique<ObservingExtension>();
    made = extension.get();
    return extension;
  });
  auto delegate = std::make_shared<shell::AppDelegate>();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->policyAtStart, platform::CookieAcceptPolicy::Always);
  EXPECT_EQ(platform::CookieStorage::shared().cookieAcceptPolicy(),
            platform::CookieAcceptPolicy::Always);
  // The observation began in the start step.
  Json options = {{platform::kLaunchOptionsRemoteNotificationKey, kNewOrder}};
  // Posted with no sender; the extension still keeps the launch notification, so its observation
  // does not depend on a sender.
  platform::NotificationCenter::defaultCenter().post(
      {platform::kDidFinishLaunchingNotification, nullptr, options});
  EXPECT_EQ(made->launchNotification(), kNewOrder);

  // Once the delegate is gone, its observation does nothing.
  delegate.reset();
  platform::NotificationCenter::defaultCenter().post(
      {platform::kDidFinishLaunchingNotification, nullptr, options});
}

// A bundle whose configuration maps no service to the push plug-in.
std::filesystem::path bundleWithoutPushPlugin() {
  // Copies the sample bundle to a temporary folder and removes PushPlugin from config.json's
  // plugins. A failed write is reported without stopping the test.
  auto bundle = testing_support::makeTempDir("kestrane-bundle");
  std::filesystem::copy(testing_support::sampleBundle(), bundle,
                        std::filesystem::copy_options::recursive);
  auto config = Json::parse(*platform::readFile(bundle / "config.json"));
  config["plugins"].erase("PushPlugin");
  EXPECT_TRUE(platform::writeFileAtomically(bundle / "config.json", config.dump()));
  return bundle;
}

// Without a push plug-in, launch still clears the badge and the launch notification. Service
// callbacks and activation reach nothing, and register answers not ok.
TEST(PushExtensionWithoutPlugin, NothingHappensAndNothingCrashes) {
  auto bundle = bundleWithoutPushPlugin();
  {
    AppHarness::Options options = launchedFrom(kNewOrder);
    options.process.bundle = bundle;
    AppHarness app(options);
    auto& extension = dynamic_cast<push::AppDelegateNotification&>(*app.delegate().extension());
    EXPECT_EQ(app.application().applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(extension.launchNotification());
    // The routing found nothing to route: the empty text was evaluated, and the trace says why.
    EXPECT_EQ(app.testProcess().traced("page").back(),
              "(no call: no push plug-in to hand the notification to; it is dropped)");

    auto& service = PushService::shared();
    // Each service callback goes through the extension with no plug-in behind it; none may call
    // the page or answer a callback.
    service.deliverDeviceToken({1, 2});
    service.deliverRegistrationError({"push", 1, "denied"});
    service.deliverRemoteNotification(kNewOrder, ApplicationState::Active);
    service.deliverRemoteNotification(kNewOrder, ApplicationState::Background);
    app.runUntilIdle();
    app.application().activate();
    app.runUntilIdle();
    EXPECT_FALSE(extension.launchNotification());
    EXPECT_TRUE(app.received().empty());
    EXPECT_TRUE(app.testProcess().traced("result").empty());
    app.call("PushPlugin", "register", Json::array({{{"ecb", "onPush"}}}));
    EXPECT_EQ(app.pageValue("app.lastAnswer().ok"), false);
  }
  // Runs after the block ends the harness, so nothing uses the folder any longer.
  std::filesystem::remove_all(bundle);
}

}  // namespace
