// The IM plug-in as the page uses it: log-in answers (at once with automatic log-in, later
// from the completion otherwise), log-off and send answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "clients/im_library.h"
#include "clients/im_service.h"
#include "tests/support/app_harness.h"

namespace {

using clients::ImLibrary;
using clients::ImService;
using platform::Json;
using testing_support::AppHarness;

// Each test begins with the shared IM service emptied and holding two accounts, and runs the
// application over a temporary home kept between launches, so what the IM library carries across
// relaunch(), such as the automatic log-in flag, can be checked.
class EasemobImTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImService::shared().reset();
    ImService::shared().addAccount("worker7", "pa55word");
    ImService::shared().addAccount("boss", "b0ss");
    app_ = std::make_unique<AppHarness>(options());
  }
  void TearDown() override {
    // The application is torn down before the service is reset and its home removed; the
    // error_code overload keeps a failed removal from throwing here.
    app_.reset();
    ImService::shared().reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  AppHarness::Options options() {
    AppHarness::Options options;
    // The home is made on the first call only; later calls from relaunch() reuse it.
    if (home_.empty()) home_ = testing_support::makeTempDir("kestrane-im");
    options.process.appHome = home_;
    options.process.keepHome = true;
    return options;
  }
  // The next run of the application over the same home.
  void relaunch() {
    // The old harness is destroyed before the new one is built, so two never run over the same
    // home at once.
    app_.reset();
    app_ = std::make_unique<AppHarness>(options());
  }
  // The last answer's ok flag and message.
  std::pair<bool, std::string> last() {
    auto answers = app_->answers();
    // With no answer the pair matches neither kOk nor kFail; a missing ok reads as false and a
    // missing or non-text message as an empty string.
    if (answers.empty()) return {false, "(no answer)"};
    const auto& a = answers.back();
    return {a.value("ok", false), a["message"].is_string() ? a["message"].get<std::string>() : ""};
  }
  // Counts traced im lines beginning with "loginAsync" (rfind from position 0 is a prefix test),
  // that is, the log-ins the plug-in started.
  int loginsStarted() {
    auto lines = app_->testProcess().traced("im");
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("loginAsync", 0) == 0;
    }));
  }

  std::filesystem::path home_;
  std::unique_ptr<AppHarness> app_;
};

const std::pair<bool, std::string> kOk{true, "OK"};
const std::pair<bool, std::string> kFail{false, "FAIL"};

// With the flag already set, every argument list, even malformed or wrong, answers OK and no
// log-in is started.
TEST_F(EasemobImTest, AutomaticLogInAnswersOkAtOnceWithoutReadingArguments) {
  ImLibrary::shared().setAutoLoginFlag(true);
  const Json argumentLists[] = {Json::array(), Json::array({42, nullptr}),
                                Json::array({"worker7", "wrong"})};
  for (const auto& args : argumentLists) {
    SCOPED_TRACE(args.dump());
    app_->call("EasemobIM", "login", args);
    EXPECT_EQ(last(), kOk);
  }
  EXPECT_EQ(loginsStarted(), 0);
}

TEST_F(EasemobImTest, FirstLogInAnswersFromTheCompletionAndSwitchesAutomaticLogInOn) {
  // The first log-in starts one attempt and turns the flag on; the second, with other credentials,
  // answers OK without a second attempt.
  app_->call("EasemobIM", "login", {"worker7", "pa55word"});
  EXPECT_EQ(last(), kOk);
  EXPECT_EQ(loginsStarted(), 1);
  EXPECT_TRUE(ImLibrary::shared().autoLoginFlag());

  app_->call("EasemobIM", "login", {"someone", "else"});
  EXPECT_EQ(last(), kOk);
  EXPECT_EQ(loginsStarted(), 1);

  // The next run: the library logs in by itself at launch, and login answers at once.
  relaunch();
  EXPECT_TRUE(ImLibrary::shared().autoLoginFlag());
  ASSERT_TRUE(ImLibrary::shared().loggedInAccount());
  EXPECT_EQ(ImLibrary::shared().loggedInAccount()->userName, "worker7");
  app_->call("EasemobIM", "login", Json::array());
  EXPECT_EQ(last(), kOk);
  EXPECT_EQ(loginsStarted(), 0);
}

TEST_F(EasemobImTest, FailedLogInAnswersFailAndLeavesAutomaticLogInOff) {
  // Wrong password, no arguments, non-text arguments and a missing password all answer FAIL and
  // leave the flag off.
  const Json badArguments[] = {Json::array({"worker7", "guess"}), Json::array(),
                               Json::array({7, true}), Json::array({"worker7"})};
  for (const auto& args : badArguments) {
    SCOPED_TRACE(args.dump());
    app_->call("EasemobIM", "login", args);
    EXPECT_EQ(last(), kFail);
    EXPECT_FALSE(ImLibrary::shared().autoLoginFlag());
  }
  ImService::shared().setConnectionUp(false);
  app_->call("EasemobIM", "login", {"worker7", "pa55word"});
  EXPECT_EQ(last(), kFail);
  ImService::shared().setConnectionUp(true);

  // The next try logs in for real with the new arguments.
  app_->call("EasemobIM", "login", {"worker7", "pa55word"});
  EXPECT_EQ(last(), kOk);
  // Six attempts: the four bad argument lists, the one with the connection down and the successful
  // one, so each failure started a log-in too.
  EXPECT_EQ(loginsStarted(), 6);
  relaunch();
  EXPECT_TRUE(ImLibrary::shared().autoLoginFlag());
}

TEST_F(EasemobImTest, LogoutAnswersOkOnlyForInformationWithoutAnError) {
  struct Case {
    const char* name;
    bool logIn;
    bool connectionUp;
    bool refusesUnbind;
    bool answersLogOff;
    std::pair<bool, std::string> expected;
  };
  const Case cases[] = {
      {"completed", true, true, false, true, kOk},
      {"not logged in", false, true, false, true, kFail},
      {"no network", true, false, false, true, kFail},
      {"unbinding refused", true, true, true, true, kFail},
      {"information with a time-out error", true, true, false, false, kFail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    // If the library logged in by itself at launch, it is logged off first with the service
    // answering, so every case begins logged out.
    ImLibrary::shared().setLogOffTimeLimit(std::chrono::milliseconds(1));
    if (ImLibrary::shared().loggedInAccount()) {
      ImService::shared().setAnswersLogOff(true);
      ImLibrary::shared().logOffAccount(true);
    }
    if (c.logIn) app_->call("EasemobIM", "login", {"worker7", "pa55word"});
    ImService::shared().setConnectionUp(c.connectionUp);
    ImService::shared().setRefusesUnbind(c.refusesUnbind);
    ImService::shared().setAnswersLogOff(c.answersLogOff);
    app_->call("EasemobIM", "logout", {"ignored"});
    EXPECT_EQ(last(), c.expected);
    // The flag stays on only for a logged-in case whose logout failed: "no network" leaves it
    // true, "completed" and "not logged in" leave it false.
    EXPECT_EQ(ImLibrary::shared().autoLoginFlag(), c.logIn && c.expected != kOk);
    // Connection and unbinding are restored for the next case's log-in; the log-off answering
    // switch is set by every case before use.
    ImService::shared().setConnectionUp(true);
    ImService::shared().setRefusesUnbind(false);
  }
}

TEST_F(EasemobImTest, AfterLogoutLoginLogsInForRealAgain) {
  // A completed logout must make the next log-in go to the service again, so three attempts are
  // counted and the account becomes boss.
  app_->call("EasemobIM", "login", {"worker7", "pa55word"});
  app_->call("EasemobIM", "logout", Json::array());
  ASSERT_EQ(last(), kOk);
  app_->call("EasemobIM", "login", {"worker7", "wrong"});
  EXPECT_EQ(last(), kFail);
  app_->call("EasemobIM", "login", {"boss", "b0ss"});
  EXPECT_EQ(last(), kOk);
  EXPECT_EQ(loginsStarted(), 3);
  EXPECT_EQ(ImLibrary::shared().loggedInAccount()->userName, "boss");
}

TEST_F(EasemobImTest, SendAnswersByTheLibrarysErrorAlone) {
  struct Case {
    const char* name;
    bool loggedIn;
    Json args;
    std::pair<bool, std::string> expected;
  };
  const Case cases[] = {
      {"not logged in", false, {"boss", "hello"}, kFail},
      {"sent", true, {"boss", "hello"}, kOk},
      {"unknown receiver", true, {"nobody", "hello"}, kFail},
      {"no arguments", true, Json::array(), kFail},
      {"no text", true, {"boss"}, kFail},
      {"receiver not a text", true, {12, "hello"}, kFail},
      {"text not a text", true, {"boss", Json::object()}, kFail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Log-in state carries from case to case, so logging in happens only at the first case that
    // needs it.
    if (c.loggedIn && !ImLibrary::shared().loggedInAccount()) {
      app_->call("EasemobIM", "login", {"worker7", "pa55word"});
    }
    std::size_t heldBefore = ImService::shared().heldMessages("boss");
    app_->call("EasemobIM", "send", c.args);
    EXPECT_EQ(last(), c.expected);
    // Only an OK answer may leave one more message held for boss; the "no text" case, for example,
    // must leave the count as it was.
    EXPECT_EQ(ImService::shared().heldMessages("boss"), heldBefore + (c.expected == kOk ? 1 : 0));
  }
}

TEST_F(EasemobImTest, OverlappingLoginsEachGetTheirOwnAnswer) {
  // Both calls are issued by one page script before either completes; runUntilIdle then lets both
  // finish, and the answers must come in call order.
  app_->page(
      "app.call('EasemobIM', 'login', ['worker7', 'wrong']);"
      "app.call('EasemobIM', 'login', ['worker7', 'pa55word']);");
  app_->runUntilIdle();
  auto answers = app_->answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["ok"], false);
  EXPECT_EQ(answers[0]["message"], "FAIL");
  EXPECT_EQ(answers[1]["ok"], true);
  EXPECT_EQ(answers[1]["message"], "OK");
  // Both were under way before the first ended.
  auto im = app_->testProcess().traced("im");
  // The second start is found by searching again just past the first "loginAsync worker7"; the
  // first line containing "failed" marks the end of the wrong-password attempt.
  auto secondStart = std::find(std::find(im.begin(), im.end(), "loginAsync worker7") + 1, im.end(),
                               "loginAsync worker7");
  auto firstEnd = std::find_if(im.begin(), im.end(), [](const std::string& line) {
    return line.find("failed") != std::string::npos;
  });
  EXPECT_LT(secondStart - im.begin(), firstEnd - im.begin());
}

}  // namespace
