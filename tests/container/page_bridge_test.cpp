// The page hears at most one answer per command: a plug-in that answers the same callback id
// twice (the push plug-in can: a token, then a registration error, both to the latest push
// command) reaches the page's callbacks with the first answer only.
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(results[1].rfind(id + " status " + (c.secondOk ? "1" : "9") + " \"second\"", 0), 0u)
        << results[1];
    EXPECT_EQ(app.pageValue("heard"),
              platform::Json::array({{c.firstOk ? "success" : "error", "first"}}));
  }
}

}  // namespace
