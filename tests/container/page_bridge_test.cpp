// The page hears at most one answer per command: a plug-in that answers the same callback id
// twice (the push plug-in can: a token, then a registration error, both to the latest push
// command) reaches the page's callbacks with the first answer only. And each command hears its
// own answer, whatever the service names of the page's calls hold.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bridge/plugin_result.h"
#include "container/plugin_host.h"
#include "container/plugin_registry.h"
#include "tests/support/app_harness.h"

namespace {

using bridge::PluginCommand;
using bridge::PluginResult;
using testing_support::AppHarness;

PluginResult resultOf(const platform::Json& answer) {
  std::string message = answer.at("message").get<std::string>();
  return answer.at("ok").get<bool>() ? PluginResult::ok(message) : PluginResult::error(message);
}

// Answers argument 0 at once; argument 1 now as well, or later through answerAgain.
class TwicePlugin : public container::Plugin {
 public:
  void answer(const PluginCommand& command) {
    pluginHost().sendResult(resultOf(command.arguments.at(0)), command.callbackId);
    if (command.arguments.at(2).get<bool>()) {
      pluginHost().sendResult(resultOf(command.arguments.at(1)), command.callbackId);
    } else {
      pending_ = command;
    }
  }
  void answerAgain() {
    pluginHost().sendResult(resultOf(pending_.arguments.at(1)), pending_.callbackId);
  }

 private:
  PluginCommand pending_;
};

class PageBridgeTest : public ::testing::Test {
 protected:
  static AppHarness::Options options(const std::filesystem::path& folder) {
    AppHarness::Options options;
    options.process.bundle = testing_support::copySampleBundle(
        folder,
        [](platform::Json& config, platform::Json&) { config["plugins"]["Twice"] = "TestTwice"; });
    options.launch = false;
    return options;
  }
  void SetUp() override {
    container::PluginRegistry::shared().addClass<TwicePlugin>("TestTwice",
                                                              {{"answer", &TwicePlugin::answer}});
    app.launch();
  }
  void TearDown() override { std::filesystem::remove_all(bundleFolder); }

  std::filesystem::path bundleFolder = testing_support::makeTempDir("kestrane-bundle");
  AppHarness app{options(bundleFolder)};
};

TEST_F(PageBridgeTest, TheSecondAnswerToOneCallbackReachesNoCallback) {
  struct Case {
    const char* name;
    bool firstOk;
    bool secondOk;
    bool sameTurn;  // both answers sent by the action itself, or the second on a later turn
  } cases[] = {
      {"success, then success", true, true, true},
      {"success, then error", true, false, true},
      {"error, then success", false, true, true},
      {"error, then error", false, false, true},
      {"success, then error on a later turn", true, false, false},
      {"error, then success on a later turn", false, true, false},
  };
  auto plugin =
      std::static_pointer_cast<TwicePlugin>(app.viewController().pluginForService("Twice"));
  ASSERT_TRUE(plugin);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.testProcess().clearCaptured();
    platform::Json args = {{{"ok", c.firstOk}, {"message", "first"}},
                           {{"ok", c.secondOk}, {"message", "second"}},
                           c.sameTurn};
    std::string id = app.page(
        "var heard = []; hybrid.exec(function (m) { heard.push(['success', m]); }, "
        "function (m) { heard.push(['error', m]); }, 'Twice', 'answer', " +
        args.dump() + ")");
    app.runUntilIdle();
    if (!c.sameTurn) {
      plugin->answerAgain();
      app.runUntilIdle();
    }
    // Both answers did travel to the page; the page let one through.
    auto results = app.testProcess().traced("result");
    ASSERT_EQ(results.size(), 2u);
    // The first reached the page; the second says it reaches nothing.
    std::string quotedId = "\"" + id + "\"";
    EXPECT_EQ(results[0], quotedId + " status " + (c.firstOk ? "1" : "9") + " \"first\"");
    EXPECT_EQ(results[1], quotedId + " status " + (c.secondOk ? "1" : "9") +
                              " \"second\" (reaches nothing: no callback waits for this id; it "
                              "was answered already, or its page has gone)");
    EXPECT_EQ(app.pageValue("heard"),
              platform::Json::array({{c.firstOk ? "success" : "error", "first"}}));
  }
}

// Keeps each call's id and what its callbacks hear, in call order.
constexpr const char* kBadgeCalls = R"JS(
  var heard = [], ids = [];
  function badge(service, n) {
    var mine = [];
    heard.push(mine);
    ids.push(hybrid.exec(function (m) { mine.push(['success', m]); },
                         function (m) { mine.push(['error', m]); },
                         service, 'setApplicationIconBadgeNumber', [{badge: n}]));
  }
)JS";

// Pairs of service names where one is the other with a digit after it: such a pair once gave
// the first call and the tenth call after it the same callback id. Each row runs on a fresh
// application, so that the calls are the bridge's first ones.
TEST(PageBridgeCallbackIdTest, EachCallHearsItsOwnAnswerWhateverTheServiceNames) {
  using Json = platform::Json;
  auto badgeSet = [](int badge) {
    return Json::array({"success", "app badge count set to " + std::to_string(badge)});
  };
  auto unmapped = [](const std::string& service) {
    return Json::array({"error", "No plug-in is mapped to the service '" + service + "'"});
  };
  const Json invalid =
      Json::array({"error", "Invalid command: the service and the action must be non-empty texts"});
  const std::string cup = "\u2615";
  struct Case {
    const char* name;
    Json first;
    Json then;
    Json firstHears;
    Json thenHears;
  };
  const Case cases[] = {
      {"both mapped", "Badge1", "Badge", badgeSet(1), badgeSet(11)},
      {"the first unmapped, the second mapped", "PushPlugin1", "PushPlugin",
       unmapped("PushPlugin1"), badgeSet(11)},
      {"neither mapped", "N1", "N", unmapped("N1"), unmapped("N")},
      {"names ending in digits", "N21", "N2", unmapped("N21"), unmapped("N2")},
      {"a blank", "N 1", "N ", unmapped("N 1"), unmapped("N ")},
      {"a # in the name", "N#1", "N#", unmapped("N#1"), unmapped("N#")},
      {"a character beyond ASCII", cup + "1", cup, unmapped(cup + "1"), unmapped(cup)},
      {"the empty service", "Command1", "", unmapped("Command1"), invalid},
      {"a service that is not a text", "Command1", 5, unmapped("Command1"), invalid},
  };
  auto bundle = testing_support::makeTempDir("kestrane-bundle");
  testing_support::copySampleBundle(bundle, [](Json& config, Json&) {
    config["plugins"]["Badge"] = "PushPlugin";
    config["plugins"]["Badge1"] = "PushPlugin";
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppHarness::Options options;
    options.process.bundle = bundle;
    AppHarness app(options);
    app.page(kBadgeCalls);
    // One call to the first name, then ten to the second: the tenth is the bridge's eleventh.
    app.page("badge(" + c.first.dump() + ", 1)");
    for (int i = 0; i < 10; ++i) app.page("badge(" + c.then.dump() + ", 11)");
    app.runUntilIdle();
    Json expected = Json::array({Json::array({c.firstHears})});
    for (int i = 0; i < 10; ++i) expected.push_back(Json::array({c.thenHears}));
    EXPECT_EQ(app.pageValue("heard"), expected);
    auto ids = app.pageValue("ids").get<std::vector<std::string>>();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  }
  std::filesystem::remove_all(bundle);
}

TEST_F(PageBridgeTest, AResultLineSaysWhenThePageHearsNothing) {
  struct Case {
    const char* name;
    const char* success;
    const char* error;
    bool ok;
    const char* after;    // page script run after the call, before the answer
    std::string reaches;  // what the result line adds
  };
  const std::string noEntry =
      " (reaches nothing: no callback waits for this id; it was answered already, or its page "
      "has gone)";
  const Case cases[] = {
      {"a success function", "function () {}", "null", true, "", ""},
      {"an error function", "null", "function () {}", false, "", ""},
      {"no success function", "null", "function () {}", true, "",
       " (reaches nothing: the page gave no success function for it)"},
      {"no error function", "function () {}", "'not a function'", false, "",
       " (reaches nothing: the page gave no error function for it)"},
      {"the page replaced its bridge", "function () {}", "function () {}", true,
       "window.hybrid = { __deliver: function () {} }", noEntry},
      {"the page's bridge raises", "function () {}", "function () {}", true,
       "window.hybrid = { __deliver: bridge.__deliver, __reach: function () { throw 1; } }",
       noEntry},
  };
  app.page("var bridge = window.hybrid");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.testProcess().clearCaptured();
    platform::Json args = {
        {{"ok", c.ok}, {"message", "m"}}, {{"ok", c.ok}, {"message", "m"}}, false};
    std::string id = app.page(std::string("hybrid.exec(") + c.success + ", " + c.error +
                              ", 'Twice', 'answer', " + args.dump() + ")");
    app.page(c.after);
    app.runUntilIdle();
    EXPECT_EQ(app.testProcess().traced("result"),
              std::vector<std::string>{"\"" + id + "\" status " + (c.ok ? "1" : "9") + " \"m\"" +
                                       c.reaches});
    EXPECT_TRUE(app.testProcess().traced("page error").empty());
    app.page("window.hybrid = bridge");
  }
}

}  // namespace
