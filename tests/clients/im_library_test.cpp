// The IM library stand-in with its service: log-in on the library's thread, the stored
// automatic log-in flag, log-off and send outcomes, and delivery to the message receivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clients/im_library.h"
#include "clients/im_service.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "tests/support/test_process.h"

namespace {

using clients::ImLibrary;
using clients::ImLoginInfo;
using clients::ImMessage;
using clients::ImMessageBody;
using clients::ImService;

// What a log-in completion received: how many times it ran, whether the last run was on the main
// thread, and the last info and error.
struct LoginOutcome {
  int calls = 0;
  bool onMainThread = false;
  std::optional<ImLoginInfo> info;
  std::optional<platform::Error> error;
};

// The completion holds the shared_ptr, so the outcome stays alive however late the completion
// runs.
clients::ImLoginCompletion recordInto(std::shared_ptr<LoginOutcome> outcome) {
  return [outcome](const std::optional<ImLoginInfo>& info,
                   const std::optional<platform::Error>& error) {
    ++outcome->calls;
    outcome->onMainThread = platform::mainRunLoop().isMainThread();
    outcome->info = info;
    outcome->error = error;
  };
}

// A message with one text body and the fixed timestamp 42; the body's other fields stay empty.
ImMessage textMessage(const std::string& from, const std::string& to, const std::string& text) {
  ImMessage message;
  message.sender = from;
  message.receiver = to;
  message.timestamp = 42;
  message.bodies.push_back(ImMessageBody{ImMessageBody::kText, text, "", {}, "", {}});
  return message;
}

// Keeps live messages one by one and offline messages as the batches they arrived in, so the two
// paths can be told apart.
struct RecordingReceiver : clients::ImMessageReceiver {
  std::vector<ImMessage> live;
  std::vector<std::vector<ImMessage>> batches;
  void didReceiveImMessage(const ImMessage& message) override { live.push_back(message); }
  void didReceiveOfflineImMessages(const std::vector<ImMessage>& messages) override {
    batches.push_back(messages);
  }
};

// Each test begins with a service that holds the accounts u1 and u2 and with one registered run;
// startRun begins further runs over the same home, as a relaunch would.
class ImLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is reset first so accounts and connection, unbind, log-off and delay settings
    // from earlier tests do not carry over.
    ImService::shared().reset();
    ImService::shared().addAccount("u1", "secret-password");
    ImService::shared().addAccount("u2", "other-password");
    startRun();
  }
  void TearDown() override {
    process_.reset();
    ImService::shared().reset();
  }
  // A run of the application over the same home as the previous one.
  void startRun(bool registerApp = true) {
    testing_support::TestProcess::Options options;
    // A following run takes the previous run's home, and the old process is destroyed before the
    // new one is made, so two runs never live together.
    if (process_) {
      options.appHome = process_->home();
      process_.reset();
    }
    // keepHome leaves the folder on disk when a process ends; the fixture's destructor removes it.
    options.keepHome = true;
    process_ = std::make_unique<testing_support::TestProcess>(options);
    home_ = process_->home();
    // Passing false leaves this run without registerImApp, which the not-registered case needs.
    if (registerApp) library().registerImApp("sample#app", "production");
  }
  ImLibrary& library() { return ImLibrary::shared(); }
  std::shared_ptr<LoginOutcome> login(const std::string& user, const std::string& password) {
    auto outcome = std::make_shared<LoginOutcome>();
    library().loginAsync(user, password, recordInto(outcome));
    // Draining the run loop lets the completion run before login returns its outcome.
    process_->runUntilIdle();
    return outcome;
  }
  std::string accountFileText() {
    // Empty when the file cannot be read, so any find on it gives npos.
    return platform::readFile(platform::libraryFolder() / "ImLibrary" / "account.json")
        .value_or("");
  }

  std::unique_ptr<testing_support::TestProcess> process_;
  std::filesystem::path home_;

 public:
  // Removes the kept home once at the end; the error_code form keeps a failed removal from
  // throwing inside a destructor.
  ~ImLibraryTest() override {
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  }
};

TEST_F(ImLibraryTest, LogInAnswersOnceOnTheMainRunLoopAfterReturning) {
  auto outcome = std::make_shared<LoginOutcome>();
  library().loginAsync("u1", "secret-password", recordInto(outcome));
  // Zero calls right after loginAsync shows the completion never runs inside the call itself.
  EXPECT_EQ(outcome->calls, 0);
  process_->runUntilIdle();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->onMainThread);
  ASSERT_TRUE(outcome->info);
  EXPECT_EQ(outcome->info->userName, "u1");
  EXPECT_FALSE(outcome->error);
  ASSERT_TRUE(library().loggedInAccount());
  EXPECT_EQ(library().loggedInAccount()->userName, "u1");
  // A successful log-in alone does not switch automatic log-in on.
  EXPECT_FALSE(library().autoLoginFlag());
  // No "im" trace line may contain the password.
  for (const auto& line : process_->traced("im")) {
    EXPECT_EQ(line.find("secret-password"), std::string::npos) << line;
  }
}

TEST_F(ImLibraryTest, FailedLogInsAnswerAnErrorWithoutInformation) {
  struct Case {
    const char* name;
    std::string user;
    std::string password;
    bool connectionUp;
    bool registered;
    int code;
  };
  // Each case starts its own run, and only one factor differs from a good log-in; every failure
  // answers once, on the main thread, with an error and no info.
  const Case cases[] = {
      {"wrong password", "u1", "guess", true, true, clients::kImErrorBadCredentials},
      {"unknown user", "nobody", "secret-password", true, true, clients::kImErrorBadCredentials},
      {"empty user", "", "", true, true, clients::kImErrorBadCredentials},
      {"connection down", "u1", "secret-password", false, true, clients::kImErrorNoNetwork},
      {"not registered", "u1", "secret-password", true, false, clients::kImErrorNotRegistered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startRun(c.registered);
    ImService::shared().setConnectionUp(c.connectionUp);
    auto outcome = login(c.user, c.password);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_FALSE(outcome->info);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, c.code);
    EXPECT_FALSE(library().loggedInAccount());
    // The connection is brought back up so the next case starts from a working one.
    ImService::shared().setConnectionUp(true);
  }
}

TEST_F(ImLibraryTest, CompletionGoesThroughTheGivenQueue) {
  std::vector<std::function<void()>> queued;
  auto outcome = std::make_shared<LoginOutcome>();
  library().loginAsync("u1", "secret-password", recordInto(outcome),
                       [&queued](std::function<void()> work) { queued.push_back(work); });
  process_->runUntilIdle();
  // The completion waits in the queue until the test runs it, so it has not been called yet.
  EXPECT_EQ(outcome->calls, 0);
  ASSERT_EQ(queued.size(), 1u);
  queued.front()();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->info);
}

TEST_F(ImLibraryTest, AutomaticLogInIsStoredWithoutThePasswordAndLogsInAtTheNextLaunch) {
  ASSERT_TRUE(login("u1", "secret-password")->info);
  library().setAutoLoginFlag(true);
  std::string stored = accountFileText();
  EXPECT_NE(stored.find("u1"), std::string::npos);
  // The stored account names the user but holds no password.
  EXPECT_EQ(stored.find("secret-password"), std::string::npos);
  auto permissions =
      std::filesystem::status(platform::libraryFolder() / "ImLibrary" / "account.json")
          .permissions();
  // Users other than the owner may not read the account file.
  EXPECT_EQ(permissions & std::filesystem::perms::others_read, std::filesystem::perms::none);

  // The new run reads the stored flag as on but is not logged in until the launch options are
  // forwarded and the run loop drains.
  startRun();
  EXPECT_TRUE(library().autoLoginFlag());
  EXPECT_FALSE(library().loggedInAccount());
  library().forwardLaunchOptions(platform::Application::shared(), platform::Json::object());
  process_->runUntilIdle();
  ASSERT_TRUE(library().loggedInAccount());
  EXPECT_EQ(library().loggedInAccount()->userName, "u1");
}

// Without setAutoLoginFlag, a log-in from the earlier run leads to no log-in after launch.
TEST_F(ImLibraryTest, LaunchOptionsStartNoLogInWhileAutomaticLogInIsOff) {
  ASSERT_TRUE(login("u1", "secret-password")->info);
  startRun();
  library().forwardLaunchOptions(platform::Application::shared(), platform::Json::object());
  process_->runUntilIdle();
  EXPECT_FALSE(library().loggedInAccount());
}

TEST_F(ImLibraryTest, LogOffOutcomes) {
  enum class Expect { InfoOnly, ErrorOnly, InfoAndError };
  struct Case {
    const char* name;
    bool logIn;
    bool connectionUp;
    bool refusesUnbind;
    bool answersLogOff;
    Expect expect;
  };
  // Only the unanswered log-off returns both: the 1 ms limit runs out, the user's info still comes
  // back, and the failure is reported as an error.
  const Case cases[] = {
      {"completed", true, true, false, true, Expect::InfoOnly},
      {"not logged in", false, true, false, true, Expect::ErrorOnly},
      {"no network", true, false, false, true, Expect::ErrorOnly},
      {"unbinding refused", true, true, true, true, Expect::ErrorOnly},
      {"not answered in time", true, true, false, false, Expect::InfoAndError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startRun();
    library().setLogOffTimeLimit(std::chrono::milliseconds(1));
    if (c.logIn) {
      ASSERT_TRUE(login("u1", "secret-password")->info);
      library().setAutoLoginFlag(true);
    }
    ImService::shared().setConnectionUp(c.connectionUp);
    ImService::shared().setRefusesUnbind(c.refusesUnbind);
    ImService::shared().setAnswersLogOff(c.answersLogOff);

    auto result = library().logOffAccount(true);
    EXPECT_EQ(result.info.has_value(), c.expect != Expect::ErrorOnly);
    EXPECT_EQ(result.error.has_value(), c.expect != Expect::InfoOnly);
    if (result.info) {
      EXPECT_EQ(result.info->userName, "u1");
    }
    // Only a completed log-off drops the account, the automatic log-in flag and the device token
    // binding; every other case that logged in keeps all three.
    bool completed = c.expect == Expect::InfoOnly;
    EXPECT_EQ(library().loggedInAccount().has_value(), c.logIn && !completed);
    EXPECT_EQ(library().autoLoginFlag(), c.logIn && !completed);
    EXPECT_EQ(ImService::shared().deviceTokenBound("u1"), c.logIn && !completed);
    if (completed) {
      // After a completed log-off the account file has no sessionToken, and the next run reads the
      // flag as off.
      EXPECT_EQ(accountFileText().find("sessionToken"), std::string::npos);
      startRun();
      EXPECT_FALSE(library().autoLoginFlag());
    }
    // The service is rebuilt for the next case, with u1 only, since log-off needs no second
    // account.
    ImService::shared().reset();
    ImService::shared().addAccount("u1", "secret-password");
  }
}

TEST_F(ImLibraryTest, SendOutcomes) {
  struct Case {
    const char* name;
    bool logIn;
    bool connectionUp;
    std::string receiver;
    std::string text;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"sent", true, true, "u2", "hello", std::nullopt},
      {"not logged in", false, true, "u2", "hello", clients::kImErrorNotLoggedIn},
      {"connection down", true, false, "u2", "hello", clients::kImErrorNoNetwork},
      {"no receiver", true, true, "", "hello", clients::kImErrorNoSuchReceiver},
      {"unknown receiver", true, true, "nobody", "hello", clients::kImErrorNoSuchReceiver},
      {"empty text", true, true, "u2", "", clients::kImErrorEmptyMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startRun();
    if (c.logIn) {
      ASSERT_TRUE(login("u1", "secret-password")->info);
    }
    ImService::shared().setConnectionUp(c.connectionUp);
    std::size_t heldBefore = ImService::shared().heldMessages("u2");

    // The message is built with an empty sender; a sent one comes back with the sender set to u1,
    // the logged-in user.
    auto result = library().sendTextMessage(textMessage("", c.receiver, c.text));
    EXPECT_EQ(result.error ? std::optional<int>(result.error->code) : std::nullopt, c.code);
    // u2's held count grows by one only when the send succeeds; every failure leaves it as it was.
    EXPECT_EQ(ImService::shared().heldMessages("u2"), heldBefore + (c.code ? 0 : 1));
    if (!c.code) {
      EXPECT_EQ(result.message.sender, "u1");
    }
    ImService::shared().setConnectionUp(true);
  }
}

TEST_F(ImLibraryTest, LiveMessagesGoToEveryReceiverEntryAndOfflineBatchesApart) {
  auto receiver = std::make_shared<RecordingReceiver>();
  auto other = std::make_shared<RecordingReceiver>();
  // Adding the same receiver twice makes two entries, and each entry is called, so it gets every
  // live message twice.
  library().addMessageDelegate(receiver);
  library().addMessageDelegate(receiver);
  library().addMessageDelegate(other);

  // Held while u1 is logged out, handed over as one batch at the log-in.
  ASSERT_TRUE(ImService::shared().sendToUser(textMessage("u2", "u1", "while away 1")));
  ASSERT_TRUE(ImService::shared().sendToUser(textMessage("u2", "u1", "while away 2")));
  ASSERT_TRUE(login("u1", "secret-password")->info);
  EXPECT_TRUE(receiver->live.empty());
  ASSERT_EQ(other->batches.size(), 1u);
  EXPECT_EQ(other->batches[0].size(), 2u);
  EXPECT_EQ(other->batches[0][1].bodies[0].text, "while away 2");

  ASSERT_TRUE(ImService::shared().sendToUser(textMessage("u2", "u1", "live")));
  process_->runUntilIdle();
  EXPECT_EQ(receiver->live.size(), 2u);  // the list takes the receiver twice
  ASSERT_EQ(other->live.size(), 1u);
  EXPECT_EQ(other->live[0].bodies[0].text, "live");

  // While the connection is down messages wait, and come as a batch when it is back.
  ImService::shared().setConnectionUp(false);
  ASSERT_TRUE(ImService::shared().sendToUser(textMessage("u2", "u1", "during outage")));
  process_->runUntilIdle();
  EXPECT_EQ(other->live.size(), 1u);
  ImService::shared().setConnectionUp(true);
  process_->runUntilIdle();
  // The held message arrives as a second batch, not as a live message.
  EXPECT_EQ(other->live.size(), 1u);
  ASSERT_EQ(other->batches.size(), 2u);
  EXPECT_EQ(other->batches[1][0].bodies[0].text, "during outage");
  auto lines = process_->traced("im");
  // The trace uses "message" for a count of one and "messages" otherwise; each batch writes one
  // such line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "2 messages held while offline handed to didReceiveOfflineImMessages"),
            1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "1 message held while offline handed to didReceiveOfflineImMessages"),
            1);

  // Removing by raw pointer drops every entry for that receiver, both of the two here.
  library().removeMessageDelegate(receiver.get());
  EXPECT_EQ(library().receiverEntries(receiver.get()), 0);
}

TEST_F(ImLibraryTest, ALibraryThatGoesStopsALogInUnderWay) {
  // A ten-minute delay keeps the log-in pending while the run is ended; the completion must then
  // never be called.
  ImService::shared().setLoginDelay(std::chrono::minutes(10));
  auto outcome = std::make_shared<LoginOutcome>();
  library().loginAsync("u1", "secret-password", recordInto(outcome));
  process_.reset();
  EXPECT_EQ(outcome->calls, 0);
}

}  // namespace
