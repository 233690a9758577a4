// The push plug-in as the page and the push service reach it: registration paths and options,
// results to the latest push action, the badge, and the payload that reaches the page.
#include "push/push_plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/push_service.h"
#include "tests/support/app_harness.h"

namespace {

using platform::Application;
using platform::ApplicationState;
using platform::Json;
using platform::PushService;
using platform::RemoteNotificationCall;
using testing_support::AppHarness;

// Hex text is 0aff0012: each byte keeps two digits, so 0x0a stays 0a and 0x00 gives 00.
const std::vector<std::uint8_t> kToken{0x0a, 0xff, 0x00, 0x12};

class PushPluginTest : public ::testing::Test {
 protected:
  std::shared_ptr<push::PushPlugin> plugin() {
    // dynamic_pointer_cast gives null if the service is not a PushPlugin.
    return std::dynamic_pointer_cast<push::PushPlugin>(
        app_.viewController().pluginForService("PushPlugin"));
  }
  void registerWith(const Json& options) {
    app_.call("PushPlugin", "register", Json::array({options}));
  }
  void deliverWhile(ApplicationState state, const Json& notification) {
    ASSERT_TRUE(PushService::shared().deliverRemoteNotification(notification, state));
    app_.runUntilIdle();
  }
  // What the page's onPush received, one payload per call.
  std::vector<Json> pushed() {
    std::vector<Json> out;
    for (const auto& entry : app_.received()) {
      if (entry["call"] == "onPush") out.push_back(entry["args"][0]);
    }
    return out;
  }
  std::vector<std::string> pageCalls() { return app_.testProcess().traced("page"); }
  // Returns the calls recorded after the first count, so each case sees only its own calls.
  std::vector<RemoteNotificationCall> callsAfter(std::size_t count) {
    const auto& calls = app_.application().remoteNotificationCalls();
    return {calls.begin() + static_cast<long>(count), calls.end()};
  }

  AppHarness app_;
};

// On the settings path, 1 is always set, sound adds 2 and alert adds 4, while badge adds nothing;
// sound and alert give 1+2+4=7. On the mask path, 8 is always set and badge adds 1, sound 2 and
// alert 4; all three give 8+1+2+4=15. Only the exact text "true", boolean true and non-zero
// numbers count as on, so "TRUE" and "True" are off.
TEST_F(PushPluginTest, RegistrationTypesOnBothPaths) {
  struct Case {
    const char* name;
    Json options;
    unsigned settingsTypes;
    unsigned maskTypes;
  };
  const Case cases[] = {
      {"none", Json::object(), 1, 8},
      {"badge", {{"badge", "true"}}, 1, 9},
      {"sound", {{"sound", "true"}}, 3, 10},
      {"alert", {{"alert", "true"}}, 5, 12},
      {"sound and alert", {{"sound", "true"}, {"alert", "true"}}, 7, 14},
      {"all three", {{"badge", "true"}, {"sound", "true"}, {"alert", "true"}}, 7, 15},
      {"text, boolean, capitals", {{"badge", "true"}, {"sound", true}, {"alert", "TRUE"}}, 3, 11},
      {"texts 1 and yes are off", {{"badge", "1"}, {"sound", "yes"}, {"alert", "True"}}, 1, 8},
      {"non-zero numbers are on", {{"badge", 2}, {"sound", 0.5}, {"alert", -1}}, 7, 15},
      {"zero and false are off", {{"badge", 0}, {"sound", false}, {"alert", nullptr}}, 1, 8},
      {"a list or object is off", {{"sound", Json::array({1})}, {"alert", Json::object()}}, 1, 8},
  };
  for (bool settingsPath : {true, false}) {
    // Picks the path: the settings path records a settings call and then a register call, and the
    // other path records one type-mask call.
    app_.application().setRespondsToRegisterUserNotificationSettings(settingsPath);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (settingsPath ? " (settings path)" : " (type mask)"));
      std::size_t before = app_.application().remoteNotificationCalls().size();
      registerWith(c.options);
      auto calls = callsAfter(before);
      if (settingsPath) {
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].kind, RemoteNotificationCall::Kind::UserNotificationSettings);
        EXPECT_EQ(calls[0].types, c.settingsTypes);
        EXPECT_EQ(calls[1].kind, RemoteNotificationCall::Kind::Register);
      } else {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, RemoteNotificationCall::Kind::TypeMask);
        EXPECT_EQ(calls[0].types, c.maskTypes);
      }
    }
  }
}

// Options that are missing, a string or null still register with only the base type 1, and no
// callback is kept because no ecb was given.
TEST_F(PushPluginTest, MissingOrMistypedOptionsStillRegister) {
  for (const Json& args : {Json::array(), Json::array({"badge"}), Json::array({nullptr})}) {
    SCOPED_TRACE(args.dump());
    std::size_t before = app_.application().remoteNotificationCalls().size();
    app_.call("PushPlugin", "register", args);
    auto calls = callsAfter(before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].types, 1u);
    EXPECT_FALSE(plugin()->callback());
  }
}

// A token answers ok with its hex text. An error answers not ok with " - " followed by the error's
// description.
TEST_F(PushPluginTest, TokenAndErrorAnswerTheRegistration) {
  PushService::shared().answerRegistrationsWithToken(kToken);
  registerWith({{"ecb", "onPush"}});
  Json answer = app_.pageValue("app.lastAnswer()");
  EXPECT_EQ(answer["action"], "register");
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["message"], "0aff0012");

  PushService::shared().answerRegistrationsWithError(
      {"push", 3010, "remote notifications are not supported"});
  registerWith({{"ecb", "onPush"}});
  answer = app_.pageValue("app.lastAnswer()");
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["message"], " - remote notifications are not supported");
}

// Each byte becomes two lowercase hex digits with no separators, and empty input gives empty text.
TEST(DeviceTokenText, HexadecimalWithoutSeparators) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{0x0a, 0xff, 0x00, 0x12}, "0aff0012"},
      {{}, ""},
      {{0, 1, 2, 3, 4, 5, 6, 7, 0xAB}, "0001020304050607ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(push::deviceTokenText(c.bytes), c.text);
  }
}

// Before any push action there is no callback id, so the token and error leave no result trace and
// the page gets no answer.
TEST_F(PushPluginTest, TokenBeforeAnyPushActionReachesNoCallback) {
  PushService::shared().deliverDeviceToken(kToken);
  PushService::shared().deliverRegistrationError({"push", 1, "no"});
  app_.runUntilIdle();
  EXPECT_TRUE(app_.testProcess().traced("result").empty());
  EXPECT_TRUE(app_.answers().empty());
}

// Unregister answers "unregistered" at once and becomes the latest push action. A token arriving
// afterwards is therefore sent to the unregister's id, which was already answered.
TEST_F(PushPluginTest, LateTokenGoesToTheLatestPushAction) {
  registerWith({{"ecb", "onPush"}});
  app_.call("PushPlugin", "unregister", Json::array());
  ASSERT_EQ(app_.pageValue("app.lastAnswer()")["message"], "unregistered");
  EXPECT_EQ(callsAfter(0).back().kind, RemoteNotificationCall::Kind::Unregister);
  std::string unregisterId = *plugin()->callbackId();

  PushService::shared().deliverDeviceToken(kToken);
  app_.runUntilIdle();
  EXPECT_EQ(app_.testProcess().traced("result").back(),
            "\"" + unregisterId +
                "\" status 1 \"0aff0012\" (reaches nothing: no callback waits for this id; it was "
                "answered already, or its page has gone)");
  // The registration's own callback never heard of it.
  for (const auto& answer : app_.answers()) EXPECT_NE(answer["action"], "register");
}

// Text is read as a leading integer after blanks: "  12abc" gives 12 and "many" gives 0. Numbers
// keep their integer part, so 7.9 gives 7. Values above the int range give 2147483647, and a
// missing value or a list gives 0. The answer echoes the badge that was set.
TEST_F(PushPluginTest, BadgeAction) {
  struct Case {
    const char* name;
    Json args;
    long badge;
  };
  const Case cases[] = {
      {"text 5", Json::array({{{"badge", "5"}}}), 5},
      {"no badge", Json::array({Json::object()}), 0},
      {"leading blanks, then junk", Json::array({{{"badge", "  12abc"}}}), 12},
      {"text without a number", Json::array({{{"badge", "many"}}}), 0},
      {"negative text", Json::array({{{"badge", "-3"}}}), -3},
      {"number's integer part", Json::array({{{"badge", 7.9}}}), 7},
      {"too large", Json::array({{{"badge", "99999999999"}}}), 2147483647},
      {"no argument", Json::array(), 0},
      {"a list", Json::array({{{"badge", Json::array({4})}}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 42 each round makes a result of 0 visibly different.
    app_.application().setApplicationIconBadgeNumber(42);
    app_.call("PushPlugin", "setApplicationIconBadgeNumber", c.args);
    EXPECT_EQ(app_.application().applicationIconBadgeNumber(), c.badge);
    Json answer = app_.pageValue("app.lastAnswer()");
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["message"], "app badge count set to " + std::to_string(c.badge));
  }
}

// aps entries are lifted beside top-level ones and numbers become texts, so badge 3 becomes "3".
// Strings keep their escapes. foreground is appended with an unquoted key and "1" for an active
// delivery.
TEST_F(PushPluginTest, WorkedExampleReachesThePage) {
  registerWith({{"ecb", "onPush"}});
  Json notification = {{"aps", {{"alert", "New order\n\"urgent\""}, {"badge", 3}}},
                       {"orderId", "A7"}};
  deliverWhile(ApplicationState::Active, notification);
  EXPECT_EQ(
      pageCalls().back(),
      R"(onPush({"alert":"New order\n\"urgent\"","badge":"3","orderId":"A7",foreground:"1"});)");
  auto payloads = pushed();
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0], (Json{{"alert", "New order\n\"urgent\""},
                               {"badge", "3"},
                               {"orderId", "A7"},
                               {"foreground", "1"}}));
}

// Each case checks the script the page runs and what onPush receives after parsing; a null
// pageCall checks only the latter. Nested dictionaries are flattened with every key written, so
// for equal keys the page keeps the later one, id "2" over "1". Lists and null pass as they are;
// booleans and numbers become texts.
TEST_F(PushPluginTest, PayloadsReachThePageIntact) {
  struct Case {
    const char* name;
    Json notification;
    const char* pageCall;  // exact, where it matters
    Json received;
  };
  const Case cases[] = {
      {"empty", Json::object(), R"(onPush({foreground:"1"});)", {{"foreground", "1"}}},
      {"backslash before quote",
       {{"t", "\\\""}},
       R"(onPush({"t":"\\\"",foreground:"1"});)",
       {{"t", "\\\""}, {"foreground", "1"}}},
      {"carriage return", {{"t", "a\rb"}}, nullptr, {{"t", "a\rb"}, {"foreground", "1"}}},
      {"separators and controls",
       {{"t", "a\u2028b\u2029c\x01\td"}},
       nullptr,
       {{"t", "a\u2028b\u2029c\x01\td"}, {"foreground", "1"}}},
      {"keys escaped like values",
       {{"k\"e\\y\n", "v"}},
       nullptr,
       {{"k\"e\\y\n", "v"}, {"foreground", "1"}}},
      {"list and null",
       {{"l", {1, "a", {{"b", true}}}}, {"n", nullptr}},
       nullptr,
       {{"l", {1, "a", {{"b", true}}}}, {"n", nullptr}, {"foreground", "1"}}},
      {"booleans and numbers as texts",
       {{"b", false}, {"x", 2.5}, {"big", 12345678901LL}},
       R"(onPush({"b":"0","x":"2.5","big":"12345678901",foreground:"1"});)",
       {{"b", "0"}, {"x", "2.5"}, {"big", "12345678901"}, {"foreground", "1"}}},
      {"nested, equal keys all written",
       {{"id", "1"}, {"aps", {{"id", "2"}, {"d", {{"e", "3"}}}}}},
       R"(onPush({"id":"1","id":"2","e":"3",foreground:"1"});)",
       {{"id", "2"}, {"e", "3"}, {"foreground", "1"}}},
      {"non-ASCII text",
       {{"alert", "新订单来了,"}},
       R"(onPush({"alert":"新订单来了,",foreground:"1"});)",
       {{"alert", "新订单来了,"}, {"foreground", "1"}}},
  };
  registerWith({{"ecb", "onPush"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Payloads accumulate across cases, so the expected count is taken relative to this one.
    std::size_t before = pushed().size();
    deliverWhile(ApplicationState::Active, c.notification);
    if (c.pageCall) {
      EXPECT_EQ(pageCalls().back(), c.pageCall);
    }
    auto payloads = pushed();
    // On a count mismatch, the last page script shows what was run instead.
    ASSERT_EQ(payloads.size(), before + 1) << pageCalls().back();
    EXPECT_EQ(payloads.back(), c.received);
  }
}

// An active delivery leaves isInline false. A direct hand-over with isInline set gives foreground
// "1" and clears the flag, so the next hand-over gives "0".
TEST_F(PushPluginTest, ADeliveredNotificationClearsIsInline) {
  registerWith({{"ecb", "onPush"}});
  // As the delegate delivers a notification that arrives while the application is active.
  deliverWhile(ApplicationState::Active, {{"n", "1"}});
  EXPECT_FALSE(plugin()->isInline());

  // The next notification, handed over directly, is not taken for an inline one.
  plugin()->setIsInline(true);
  plugin()->setNotificationMessage(Json{{"n", "2"}});
  plugin()->notificationReceived();
  EXPECT_FALSE(plugin()->isInline());
  plugin()->setNotificationMessage(Json{{"n", "3"}});
  plugin()->notificationReceived();
  EXPECT_EQ(pushed(), (std::vector<Json>{{{"n", "1"}, {"foreground", "1"}},
                                         {{"n", "2"}, {"foreground", "1"}},
                                         {{"n", "3"}, {"foreground", "0"}}}));
}

// Two held deliveries keep only the second. Register delivers it with foreground "0" and empties
// the message, so a later notificationReceived runs no page script.
TEST_F(PushPluginTest, WaitingNotificationIsDeliveredByRegister) {
  deliverWhile(ApplicationState::Active, {{"n", "first"}});
  deliverWhile(ApplicationState::Active, {{"n", "second"}});
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(plugin()->isInline());

  registerWith({{"ecb", "onPush"}});
  auto payloads = pushed();
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0], (Json{{"n", "second"}, {"foreground", "0"}}));
  EXPECT_FALSE(plugin()->notificationMessage());

  std::size_t calls = pageCalls().size();
  plugin()->notificationReceived();
  EXPECT_EQ(pageCalls().size(), calls);
}

// Registering without ecb leaves none, so a delivery is held rather than called. A later register
// with an empty ecb drops the held message and writes the no-call note instead.
TEST_F(PushPluginTest, EcbAbsentStopsDeliveriesEmptyDoesNot) {
  registerWith({{"ecb", "onPush"}});
  registerWith({{"alert", "true"}});
  deliverWhile(ApplicationState::Active, {{"n", "1"}});
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(plugin()->notificationMessage());
  registerWith({{"ecb", ""}});
  EXPECT_EQ(pageCalls().back(), R"((no call: the page's "ecb" is "", which names no function; )"
                                R"(the notification is dropped))");
  EXPECT_FALSE(plugin()->notificationMessage());

  // A name of blanks alone names no function: each notification is taken, nothing is called,
  // and the trace says so.
  struct Case {
    std::string ecb;  // as page script writes it
    std::string shown;
  };
  const Case cases[] = {{R"('')", R"("")"},
                        {R"(' ')", R"(" ")"},
                        {R"('\t\n')", R"("\t\n")"},
                        {R"('\u00a0\u3000\u2028')", "\"\u00a0\u3000\\u2028\""}};
  // Counter that makes each delivered payload differ.
  int n = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string noCall = "(no call: the page's \"ecb\" is " + c.shown +
                         ", which names no function; the notification is dropped)";
    // Registering from page script makes the ecb exactly what script produces, e.g. '\t\n' as a
    // real tab and newline.
    app_.page("app.call('PushPlugin', 'register', [{ecb: " + c.ecb + "}])");
    app_.runUntilIdle();
    deliverWhile(ApplicationState::Active, {{"n", std::to_string(++n)}});
    EXPECT_EQ(pageCalls().back(), noCall);
    EXPECT_FALSE(plugin()->notificationMessage());
    EXPECT_TRUE(pushed().empty());
    // No page error shows nothing was evaluated for the blank name.
    EXPECT_TRUE(app_.testProcess().traced("page error").empty());
  }
  // A name with anything else in it is called as written.
  registerWith({{"ecb", " onPush "}});
  deliverWhile(ApplicationState::Active, {{"n", "last"}});
  EXPECT_EQ(pageCalls().back(), R"( onPush ({"n":"last",foreground:"1"});)");
  EXPECT_EQ(pushed().size(), 1u);
}

}  // namespace
