// The push-service stand-in: registration answers, deliveries in each application state.
#include "platform/push_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/process.h"
#include "tests/support/test_process.h"

namespace {

using platform::Application;
using platform::ApplicationState;
using platform::Json;
using platform::PushDelivery;
using platform::PushService;
using testing_support::TestProcess;

// What the delegate heard, with the application's state and thread at that moment.
struct Heard {
  // Names the callback that made this record; only the field for that callback is filled, and the
  // others stay empty or null.
  std::string what;  // "token", "error" or "notification"
  std::vector<std::uint8_t> token;
  std::string errorText;
  Json notification;
  // Read through applicationState() inside the callback, so the delivery test can compare it with
  // the state passed to deliverRemoteNotification.
  ApplicationState state;
  bool onMainThread;
};

// Each callback appends exactly one Heard, so the size of heard counts callbacks and its order is
// the order in which they ran.
class RecordingDelegate : public platform::ApplicationDelegate {
 public:
  void didRegisterForRemoteNotificationsWithDeviceToken(
      Application& app, const std::vector<std::uint8_t>& token) override {
    heard.push_back({"token", token, {}, nullptr, app.applicationState(), onMain()});
  }
  void didFailToRegisterForRemoteNotificationsWithError(Application& app,
                                                        const platform::Error& error) override {
    heard.push_back(
        {"error", {}, error.localizedDescription, nullptr, app.applicationState(), onMain()});
  }
  void didReceiveRemoteNotification(Application& app, const Json& userInfo) override {
    heard.push_back({"notification", {}, {}, userInfo, app.applicationState(), onMain()});
  }
  // Every test expects this to be true, so each callback has to run on the thread that drains the
  // main run loop.
  static bool onMain() { return platform::mainRunLoop().isMainThread(); }

  std::vector<Heard> heard;
};

class PushServiceTest : public ::testing::Test {
 protected:
  // The factory is registered under the same name that launch is given. It keeps a non-owning
  // pointer to the delegate it returns, and draining the loop afterwards clears any launch-time
  // work before a test starts.
  void SetUp() override {
    Application::registerDelegateClass("RecordingDelegate", [this] {
      auto made = std::make_shared<RecordingDelegate>();
      delegate_ = made.get();
      return made;
    });
    // A fatal failure in SetUp skips the test body, so heard() is never reached with delegate_
    // still null after a failed launch.
    ASSERT_TRUE(Application::shared().launch("RecordingDelegate"));
    process_.runUntilIdle();
  }
  // Dereferences delegate_, so it is valid only once the factory has run during SetUp's launch.
  std::vector<Heard>& heard() { return delegate_->heard; }

  TestProcess process_;
  RecordingDelegate* delegate_ = nullptr;
};

// Holds a zero byte and a 0xff byte; the checks compare the whole vector, so all four bytes must
// arrive intact.
const std::vector<std::uint8_t> kToken{0x0a, 0xff, 0x00, 0x12};

// The settings path ends in Register; the older path is the type-mask call alone.
void registerBy(bool settingsPath) {
  Application& app = Application::shared();
  if (settingsPath) {
    app.registerUserNotificationSettings(7);
    app.registerForRemoteNotifications();
  } else {
    app.registerForRemoteNotificationTypes(15);
  }
}

// Four cases cover the two registration paths and the two kinds of answer. In each, the answer
// mode is set before registering, nothing may arrive inside the register call, and exactly one
// callback must arrive once the loop drains.
TEST_F(PushServiceTest, AnswersRegistrationsOnTheMainRunLoopOnceTold) {
  struct Case {
    const char* name;
    bool settingsPath;
    bool withToken;
  } cases[] = {
      {"settings path, token", true, true},
      {"type mask, token", false, true},
      {"settings path, error", true, false},
      {"type mask, error", false, false},
  };
  PushService& service = PushService::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the delegate's record is cleared here; the service's counter carries over from one case
    // to the next.
    heard().clear();
    if (c.withToken) {
      service.answerRegistrationsWithToken(kToken);
    } else {
      service.answerRegistrationsWithError({"PushErrorDomain", 3010, "no push in this run"});
    }
    registerBy(c.settingsPath);
    // An empty record right after registering shows that the answer is posted to the run loop
    // rather than given within the call.
    EXPECT_TRUE(heard().empty()) << "the answer must come on a later pass";
    process_.runUntilIdle();

    ASSERT_EQ(heard().size(), 1u) << "exactly one answer per registration";
    EXPECT_TRUE(heard()[0].onMainThread);
    if (c.withToken) {
      EXPECT_EQ(heard()[0].what, "token");
      EXPECT_EQ(heard()[0].token, kToken);
    } else {
      EXPECT_EQ(heard()[0].what, "error");
      EXPECT_EQ(heard()[0].errorText, "no push in this run");
    }
  }
  // The count adds up across the loop: one answered registration per case, four cases.
  EXPECT_EQ(service.answeredRegistrations(), 4);
}

// The test has three phases. With no answer mode set, registering by either path gets no answer.
// Unregistering after a token answer is configured gets none. After
// answerRegistrationsWithNothing, a new registration gets none. The empty deliveries list shows
// that none of these was recorded.
TEST_F(PushServiceTest, AnswersNothingByDefaultOrAfterUnregistering) {
  PushService& service = PushService::shared();
  registerBy(true);
  registerBy(false);
  process_.runUntilIdle();
  EXPECT_TRUE(heard().empty());

  service.answerRegistrationsWithToken(kToken);
  Application::shared().unregisterForRemoteNotifications();
  process_.runUntilIdle();
  EXPECT_TRUE(heard().empty());

  service.answerRegistrationsWithNothing();
  registerBy(true);
  process_.runUntilIdle();
  EXPECT_TRUE(heard().empty());
  EXPECT_TRUE(service.deliveries().empty());
}

// Each dictionary is delivered in one of three states. The delegate sees it only after the loop
// runs, with the application already in that state, and the service records the kind, the state
// and whether a delegate got it.
TEST_F(PushServiceTest, DeliversNotificationsInEachApplicationState) {
  struct Case {
    const char* name;
    ApplicationState state;
  } cases[] = {
      {"active", ApplicationState::Active},
      {"inactive", ApplicationState::Inactive},
      {"background", ApplicationState::Background},
  };
  PushService& service = PushService::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard().clear();
    // The alert text carries the case name, so a payload left over from an earlier case would fail
    // the equality check.
    Json notification = {{"aps", {{"alert", std::string("Order ") + c.name}, {"badge", 1}}},
                         {"orderId", "A7"}};
    ASSERT_TRUE(service.deliverRemoteNotification(notification, c.state));
    EXPECT_TRUE(heard().empty());
    process_.runUntilIdle();
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].what, "notification");
    EXPECT_EQ(heard()[0].notification, notification);
    EXPECT_EQ(heard()[0].state, c.state);
    EXPECT_TRUE(heard()[0].onMainThread);
    // The application stays in the delivered state after the callback, not only while it runs.
    EXPECT_EQ(Application::shared().applicationState(), c.state);
    // deliveries grows across the cases, so back() is always the current case's record.
    ASSERT_FALSE(service.deliveries().empty());
    EXPECT_EQ(service.deliveries().back().kind, PushDelivery::Kind::RemoteNotification);
    EXPECT_EQ(service.deliveries().back().state, c.state);
    EXPECT_TRUE(service.deliveries().back().reachedDelegate);
  }
}

TEST_F(PushServiceTest, RefusesANotificationThatIsNoDictionary) {
  PushService& service = PushService::shared();
  // Null, a string and an array are each refused with false, and none of them is posted to the
  // delegate or recorded.
  for (const Json& notification : {Json(nullptr), Json("text"), Json::array({1, 2})}) {
    SCOPED_TRACE(notification.dump());
    EXPECT_FALSE(service.deliverRemoteNotification(notification, ApplicationState::Active));
  }
  process_.runUntilIdle();
  EXPECT_TRUE(heard().empty());
  EXPECT_TRUE(service.deliveries().empty());
}

// Unasked deliveries need no registration or answer mode. They reach the delegate in call order
// and are recorded as deliveries, yet they are not counted as answered registrations.
TEST_F(PushServiceTest, DeliversATokenOrAnErrorUnasked) {
  PushService& service = PushService::shared();
  service.deliverDeviceToken(kToken);
  service.deliverRegistrationError({"PushErrorDomain", 1, "late failure"});
  process_.runUntilIdle();
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[0].what, "token");
  EXPECT_EQ(heard()[0].token, kToken);
  EXPECT_EQ(heard()[1].what, "error");
  EXPECT_EQ(heard()[1].errorText, "late failure");
  ASSERT_EQ(service.deliveries().size(), 2u);
  EXPECT_EQ(service.deliveries()[0].kind, PushDelivery::Kind::DeviceToken);
  EXPECT_EQ(service.deliveries()[1].kind, PushDelivery::Kind::RegistrationError);
  EXPECT_EQ(service.answeredRegistrations(), 0);
}

// Without the fixture nothing launches the recording delegate here. Both the answered registration
// and the notification are still recorded, and both carry reachedDelegate false; the size check
// requires the record to hold exactly those two.
TEST(PushServiceWithoutDelegate, RecordsWhatFoundNoDelegate) {
  TestProcess process;
  PushService& service = PushService::shared();
  service.answerRegistrationsWithToken(kToken);
  Application::shared().registerForRemoteNotifications();
  service.deliverRemoteNotification(Json::object(), ApplicationState::Background);
  process.runUntilIdle();
  ASSERT_EQ(service.deliveries().size(), 2u);
  EXPECT_FALSE(service.deliveries()[0].reachedDelegate);
  EXPECT_FALSE(service.deliveries()[1].reachedDelegate);
}

}  // namespace
