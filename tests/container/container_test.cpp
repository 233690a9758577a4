/*
 * Tests the plug-in container by registering EchoPlugin as the class "TestEcho" in the shared
 * registry and then launching a harness whose bundle maps the services Echo, Ghost and Phantom.
 * The tests drive the page through the harness, run it until idle, and then read the answers the
 * page collected, the log lines and the traced page calls. The last test reads the container
 * config from files directly and needs no harness.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/plugin_result.h"
#include "container/container_config.h"
#include "container/notifications.h"
#include "container/plugin_host.h"
#include "container/plugin_registry.h"
#include "platform/process.h"
#include "tests/support/app_harness.h"

namespace {

using bridge::PluginCommand;
using bridge::PluginResult;
using testing_support::AppHarness;

// Each action answers through pluginHost().sendResult with the command's own callbackId. The
// actions later and slow post that answer to the background queue instead.
class EchoPlugin : public container::Plugin {
 public:
  void echo(const PluginCommand& command) {
    pluginHost().sendResult(PluginResult::ok(command.arguments.dump()), command.callbackId);
  }
  void later(const PluginCommand& command) {
    // The plugin's own shared pointer and a copy of the command are captured, so the queued work
    // still has both after the action has returned.
    auto self = shared_from_this();
    pluginHost().runOnBackgroundQueue([self, command] {
      // The thread is recorded so the test can check that the queued work left the test's thread.
      workerThread = std::this_thread::get_id();
      self->pluginHost().sendResult(PluginResult::ok("from the queue"), command.callbackId);
    });
  }
  void slow(const PluginCommand& command) {
    auto self = shared_from_this();
    pluginHost().runOnBackgroundQueue([self, command] {
      // The sleep keeps the work queued long enough for the harness to be destroyed first in
      // WorkStillQueuedWhenTheProcessEndsRunsAgainstLiveObjects.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      self->pluginHost().sendResult(PluginResult::ok("late"), command.callbackId);
    });
  }
  void nothing(const PluginCommand& command) {
    // An error with no message reaches the page as ok false with a null message.
    pluginHost().sendResult(PluginResult::error(std::nullopt), command.callbackId);
  }
  // Reading a missing key from an empty Json throws out of the action. The test expects the host
  // to log "Action Echo.fails failed" and send no answer.
  void fails(const PluginCommand&) { platform::Json().at("missing"); }
  static inline std::thread::id workerThread;
};

class ContainerTest : public ::testing::Test {
 protected:
  // Ghost and Phantom both map to a class that is never registered, so the tests can see how an
  // absent class is reported. launch is false because SetUp must register TestEcho before the app
  // starts.
  static AppHarness::Options options(const std::filesystem::path& folder) {
    AppHarness::Options options;
    options.process.bundle =
        testing_support::copySampleBundle(folder, [](platform::Json& config, platform::Json&) {
          config["plugins"]["Echo"] = "TestEcho";
          config["plugins"]["Ghost"] = "NoSuchClass";
          config["plugins"]["Phantom"] = "NoSuchClass";
        });
    options.launch = false;
    return options;
  }
  void SetUp() override {
    // The registration has to come before app.launch(); otherwise the Echo service would find no
    // class.
    container::PluginRegistry::shared().addClass<EchoPlugin>("TestEcho",
                                                             {{"echo", &EchoPlugin::echo},
                                                              {"later", &EchoPlugin::later},
                                                              {"nothing", &EchoPlugin::nothing},
                                                              {"slow", &EchoPlugin::slow},
                                                              {"fails", &EchoPlugin::fails}});
    app.launch();
  }
  void TearDown() override { std::filesystem::remove_all(bundleFolder); }

  // This member is declared before app, so it is initialised first; the initialiser of app reads
  // it.
  std::filesystem::path bundleFolder = testing_support::makeTempDir("kestrane-bundle");
  AppHarness app{options(bundleFolder)};
};

TEST_F(ContainerTest, PluginLookupIgnoresCaseAndKeepsOneInstance) {
  auto& controller = app.viewController();
  auto first = controller.pluginForService("Echo");
  ASSERT_TRUE(first);
  EXPECT_EQ(controller.pluginForService("ECHO"), first);
  EXPECT_EQ(controller.pluginForService("echo"), first);
  EXPECT_EQ(&first->webView(), &controller.webView());
  EXPECT_FALSE(controller.pluginForService("Unmapped"));
  EXPECT_FALSE(controller.pluginForService("Ghost")) << "mapped to a class nobody made";
}

TEST_F(ContainerTest, CommandsRunLaterAndAnswerTheirOwnCallbacks) {
  app.page("app.call('Echo', 'echo', ['a', 1, null, {\"k\": \"\\u4e2d\\ud83d\\ude00\"}])");
  // Answers are delivered on a later turn, so none exists while the page's call is still running.
  EXPECT_EQ(app.pageValue("app.answers.length"), 0) << "never inside the page's own call";
  app.runUntilIdle();
  app.call("Echo", "later", platform::Json::array());
  app.call("Echo", "nothing", platform::Json::array());
  auto answers = app.answers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0]["message"], "[\"a\",1,null,{\"k\":\"中😀\"}]");
  EXPECT_EQ(answers[1]["message"], "from the queue");
  // The queued answer ran on a thread other than the one running the test.
  EXPECT_NE(EchoPlugin::workerThread, std::this_thread::get_id());
  EXPECT_EQ(answers[2]["ok"], false);
  EXPECT_TRUE(answers[2]["message"].is_null());
}

TEST_F(ContainerTest, BadCommandsAreAnsweredWithAnErrorAndNothingBreaks) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"app.call('Nobody', 'x', [])", "No plug-in is mapped to the service 'Nobody'"},
      {"app.call('ghost', 'x', [])",
       "The service 'ghost' is mapped to the class 'NoSuchClass', which this application does "
       "not have"},
      {"app.call('Echo', 'nosuch', [])", "The service 'Echo' has no action 'nosuch'"},
      {"app.call('Echo', 'echo', 'not a list')", "Invalid command: the arguments must be a list"},
      {"app.call('', 'echo', [])",
       "Invalid command: the service and the action must be non-empty texts"},
      {"var a = []; a.push(a); app.call('Echo', 'echo', a)", "Invalid command: the arguments"},
      {"__native.postMessage('hybrid', '{not json')", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    app.page("app.answers = []");
    app.page(c.call);
    app.runUntilIdle();
    // The malformed post carries no callback id to answer. It only has to leave the app working
    // for the cases after it.
    if (c.message == nullptr) continue;
    auto answers = app.answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["ok"], false);
    // rfind(prefix, 0) is 0 only when the message starts with the expected text. This lets the
    // cyclic-array case check just its leading words.
    EXPECT_EQ(answers[0]["message"].get<std::string>().rfind(c.message, 0), 0u)
        << answers[0]["message"];
  }
  app.page("app.answers = []");
  // A throwing action is logged but not answered, and the echo call that follows shows the plug-in
  // still works.
  app.call("Echo", "fails");
  EXPECT_TRUE(app.answers().empty()) << "a failing plug-in answers what it answers: nothing";
  EXPECT_TRUE(app.testProcess().logContains("Action Echo.fails failed"));
  app.call("Echo", "echo", {"still works"});
  EXPECT_EQ(app.answers().back()["message"], "[\"still works\"]");
}

TEST_F(ContainerTest, AClassNobodyAddedIsLoggedOncePerClass) {
  // Ghost is called twice and Phantom once, yet only one log line names NoSuchClass, and it names
  // Ghost. The log line is written once per class, not once per service or call, while every call
  // is still answered with the error.
  app.call("Ghost", "x");
  app.call("Phantom", "x");
  app.call("Ghost", "x");
  // The lookup ignores case, yet it still finds no plugin for a class that was never registered.
  EXPECT_FALSE(app.viewController().pluginForService("phantom"));
  std::vector<std::string> said;
  for (const auto& line : app.testProcess().logLines()) {
    // The page's own console lines echo its answers into the log too.
    if (line.find("NoSuchClass") != std::string::npos &&
        line.find("console:") == std::string::npos) {
      said.push_back(line);
    }
  }
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("The service 'Ghost' is mapped to the class 'NoSuchClass', which this "
                         "application does not have"),
            std::string::npos)
      << said[0];
  auto answers = app.answers();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[1]["message"],
            "The service 'Phantom' is mapped to the class 'NoSuchClass', which this application "
            "does not have");
}

TEST_F(ContainerTest, LoneSurrogatesInPageTextsArriveAsReplacementCharacters) {
  struct Case {
    const char* text;  // page expression
    const char* arrives;
  } cases[] = {
      {"String.fromCharCode(0xD800)", "\uFFFD"},
      {"'a' + String.fromCharCode(0xDC00) + 'b'", "a\uFFFDb"},
      {"String.fromCharCode(0xDC00, 0xD800)", "\uFFFD\uFFFD"},
      {"'\\ud83d\\ude00' + String.fromCharCode(0xD83D)", "\U0001F600\uFFFD"},
      {"String.fromCharCode(0xD800, 0xD800, 0xDC00)", "\uFFFD\U00010000"},
  };
  // Each text is sent bare, as an object value and inside an array, so all three places must
  // replace lone surrogates. For example, 0xD800, 0xD800, 0xDC00 gives U+FFFD for the first,
  // unpaired surrogate, while the second pairs with 0xDC00 to form U+10000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    app.page("app.answers = []");
    app.page(std::string("var t = ") + c.text + "; app.call('Echo', 'echo', [t, {k: t}, [t]])");
    app.runUntilIdle();
    auto answers = app.answers();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0]["ok"], true) << answers[0]["message"];
    auto echoed = platform::Json::parse(answers[0]["message"].get<std::string>());
    platform::Json text = c.arrives;
    EXPECT_EQ(echoed, platform::Json::array({text, {{"k", text}}, platform::Json::array({text})}));
  }
}

TEST_F(ContainerTest, WorkStillQueuedWhenTheProcessEndsRunsAgainstLiveObjects) {
  // The cast relies on the Echo service being backed by EchoPlugin, as SetUp and the bundle config
  // arrange.
  auto plugin = std::static_pointer_cast<EchoPlugin>(app.viewController().pluginForService("Echo"));
  PluginCommand command;
  command.callbackId = "Echo-slow";
  // The command's arguments are empty because slow ignores them. The test passes if destroying the
  // harness while the queue sleeps does not crash.
  plugin->slow(command);
  // The harness goes at the end of the test while the queue still sleeps in "slow".
}

TEST_F(ContainerTest, OpenUrlNotificationReachesThePage) {
  app.testProcess().clearCaptured();
  // The URL holds a single quote, a double quote and a newline. The page receives it unchanged,
  // while the traced script shows each of them escaped inside a double-quoted literal.
  platform::NotificationCenter::defaultCenter().post({container::kPluginHandleOpenUrlNotification,
                                                      std::string("wx://pay/?a='\"\n"),
                                                      std::nullopt});
  auto received = app.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["call"], "handleOpenURL");
  EXPECT_EQ(received[0]["args"][0], "wx://pay/?a='\"\n");
  std::string call =
      "if (typeof window.handleOpenURL === 'function') "
      R"(window.handleOpenURL("wx://pay/?a=\'\"\n");)";
  EXPECT_EQ(app.testProcess().traced("page"), std::vector<std::string>{call});
}

// A missing file and an unparsable file both give the defaults. A mapping whose value is not a
// text, such as "X": 3, is dropped while the others are kept, and the service lookup ignores case.
TEST(ContainerConfigTest, MissingOrMalformedFileGivesDefaults) {
  testing_support::TestProcess process;
  auto folder = process.home() / "bundle";
  std::filesystem::create_directories(folder);
  auto config = container::loadContainerConfig(folder);
  EXPECT_EQ(config.startPage, "index.html");
  EXPECT_TRUE(config.pluginClasses.empty());
  std::ofstream(folder / "config.json") << "[1,2";
  EXPECT_TRUE(container::loadContainerConfig(folder).pluginClasses.empty());
  std::ofstream(folder / "config.json")
      << R"({"startPage": "a.html", "plugins": {"WxPay": "W", "X": 3}})";
  config = container::loadContainerConfig(folder);
  EXPECT_EQ(config.startPage, "a.html");
  EXPECT_EQ(config.classForService("WXPAY"), "W");
  EXPECT_FALSE(config.classForService("X"));
}

}  // namespace
