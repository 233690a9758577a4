/*
 * Drives the application delegate through a test harness and checks what its launch leaves behind:
 * the order of the launch steps read back from the trace, the window and its root controller, the
 * keys given to the IM and share libraries, the cookie policy and the URL cache. It also checks
 * the delegate's handlers for memory warnings, local notifications, window orientations and IM
 * receiver registration. traceTexts flattens trace lines to "who: what" strings and positionOf
 * finds one of them, so each order check compares two indices. Most tests launch through
 * AppHarness; one calls shell::main with a run loop already told to stop.
 */
#include "shell/app_delegate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "clients/im_library.h"
#include "clients/share_library.h"
#include "container/notifications.h"
#include "platform/cookie_storage.h"
#include "platform/notification_center.h"
#include "platform/screen.h"
#include "platform/url_cache.h"
#include "shell/main.h"
#include "shell/main_view_controller.h"
#include "tests/support/app_harness.h"

namespace {

using testing_support::AppHarness;

// Joins each trace line as "who: what", the form used in the expected step lists.
std::vector<std::string> traceTexts(testing_support::TestProcess& process) {
  std::vector<std::string> texts;
  for (const auto& line : process.traceLines()) texts.push_back(line.who + ": " + line.what);
  return texts;
}

// Returns the first index of text. When text is absent the expectation fails and the index equals
// texts.size().
std::size_t positionOf(const std::vector<std::string>& texts, const std::string& text) {
  auto it = std::find(texts.begin(), texts.end(), text);
  EXPECT_NE(it, texts.end()) << text;
  return static_cast<std::size_t>(it - texts.begin());
}

TEST(AppDelegateTest, LaunchStepsRunInTheirOrder) {
  AppHarness app;
  auto texts = traceTexts(app.testProcess());
  std::vector<std::string> steps = {
      "app: window created",
      "app: main view controller created",
      "app: register for remote notification types 7",
      "im: registerImApp certificate production",
      "im: enableBackgroundReceive",
      "im: forwardLaunchOptions",
      "im: addMessageDelegate",
      "share: setShareAppKey",
      "app: root view controller set",
      "app: window key and visible",
  };
  // Compares each adjacent pair, so the chain proves the whole list is in order: 0 before 1 and 1
  // before 2 give 0 before 2.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i]);
    EXPECT_LT(positionOf(texts, steps[i - 1]), positionOf(texts, steps[i]));
  }
  // The start page is loaded only after the window has been made key and visible.
  EXPECT_LT(positionOf(texts, "app: window key and visible"),
            positionOf(texts, "app: page loaded " + app.webView().url()));

  auto& delegate = app.delegate();
  ASSERT_NE(delegate.window(), nullptr);
  EXPECT_TRUE(delegate.window()->autoresizesSubviews());
  EXPECT_TRUE(delegate.window()->isVisible());
  EXPECT_EQ(delegate.window()->frame(), platform::Screen::main().bounds());
  EXPECT_EQ(app.application().keyWindow(), delegate.window());
  EXPECT_EQ(delegate.window()->rootViewController(), delegate.viewController());
  EXPECT_TRUE(std::dynamic_pointer_cast<shell::MainViewController>(delegate.viewController()));
  EXPECT_EQ(clients::ShareLibrary::shared().shareAppKey(), "sample-share-app-key");
  EXPECT_EQ(clients::ImLibrary::shared().appKey(), "sample#kestrane");
}

// Launch is held back so the policy can be seen not yet Always; launch() then sets it to Always
// and sets the URL cache's capacities and its disk folder under the test home's Library/Caches.
TEST(AppDelegateTest, InitialiserAcceptsEveryCookieAndSetsTheUrlCache) {
  AppHarness::Options options;
  options.launch = false;
  AppHarness app(options);
  auto& cookies = platform::CookieStorage::shared();
  ASSERT_NE(cookies.cookieAcceptPolicy(), platform::CookieAcceptPolicy::Always);
  app.launch();
  EXPECT_EQ(cookies.cookieAcceptPolicy(), platform::CookieAcceptPolicy::Always);
  auto& cache = platform::UrlCache::shared();
  EXPECT_EQ(cache.memoryCapacity(), 8388608u);
  EXPECT_EQ(cache.diskCapacity(), 33554432u);
  EXPECT_EQ(cache.diskPath(), "nsurlcache");
  EXPECT_EQ(cache.diskFolder(), app.testProcess().home() / "Library" / "Caches" / "nsurlcache");
}

TEST(AppDelegateTest, MainStartsTheDelegateNamedAppDelegate) {
  testing_support::TestProcess process;
  shell::registerClasses();
  // Queues a stop on the main run loop before main runs, so the loop main enters ends and main
  // returns 0; the application's delegate must then be an AppDelegate and its state Active.
  process.process().mainRunLoop().post([] { platform::mainRunLoop().stop(); });
  EXPECT_EQ(shell::main(0, nullptr), 0);
  EXPECT_TRUE(dynamic_cast<shell::AppDelegate*>(platform::Application::shared().delegate()));
  EXPECT_EQ(platform::Application::shared().applicationState(), platform::ApplicationState::Active);
}

TEST(AppDelegateTest, LaunchGoesOnWhenTheImLibraryRefusesTheKey) {
  // A copy of the sample bundle with imAppKey emptied, plus launch options holding a remote
  // notification payload. The launch must still answer true, keep its later steps in order and
  // load the start page. The copy is removed at the end.
  auto folder = testing_support::makeTempDir("kestrane-bundle");
  AppHarness::Options options;
  options.process.bundle = testing_support::copySampleBundle(
      folder, [](platform::Json&, platform::Json& settings) { settings["imAppKey"] = ""; });
  options.process.launchOptions = {
      {"UIApplicationLaunchOptionsRemoteNotificationKey", {{"aps", {{"alert", "hi"}}}}}};
  AppHarness app(options);
  EXPECT_EQ(app.application().launchAnswer(), std::optional<bool>(true))
      << "the launch answers YES";
  auto texts = traceTexts(app.testProcess());
  // The library was asked and refused the empty key; the launch went on all the same.
  EXPECT_EQ(clients::ImLibrary::shared().appKey(), "");
  EXPECT_EQ(clients::ImLibrary::shared().pushCertificateName(), "") << "a refusal keeps nothing";
  EXPECT_LT(positionOf(texts, "im: registerImApp certificate production"),
            positionOf(texts, "im: addMessageDelegate"));
  EXPECT_LT(positionOf(texts, "share: setShareAppKey"),
            positionOf(texts, "app: window key and visible"));
  EXPECT_TRUE(app.delegate().window()->isVisible());
  EXPECT_EQ(app.application().applicationState(), platform::ApplicationState::Active);
  EXPECT_EQ(app.pageValue("typeof app.start"), "function") << "the start page loaded";
  std::filesystem::remove_all(folder);
}

// Launch registers once; two more registrations still leave one entry, and unregistering twice
// leaves zero.
TEST(AppDelegateTest, RegisteringTwiceLeavesOneReceiverEntry) {
  AppHarness app;
  auto& im = clients::ImLibrary::shared();
  EXPECT_EQ(im.receiverEntries(&app.delegate()), 1);
  app.delegate().registerEaseMobDelegate();
  app.delegate().registerEaseMobDelegate();
  EXPECT_EQ(im.receiverEntries(&app.delegate()), 1);
  app.delegate().unRegisterEaseMobDelegate();
  EXPECT_EQ(im.receiverEntries(&app.delegate()), 0);
  app.delegate().unRegisterEaseMobDelegate();
  EXPECT_EQ(im.receiverEntries(&app.delegate()), 0);
}

// The same mask, 30, is returned for the delegate's window, for another window and for null.
TEST(AppDelegateTest, AllFourOrientationsForAnyWindow) {
  AppHarness app;
  platform::Window other({0, 0, 10, 10});
  EXPECT_EQ(app.delegate().supportedInterfaceOrientationsForWindow(app.application(),
                                                                   app.delegate().window()),
            30u);
  EXPECT_EQ(app.delegate().supportedInterfaceOrientationsForWindow(app.application(), &other), 30u);
  EXPECT_EQ(app.delegate().supportedInterfaceOrientationsForWindow(app.application(), nullptr),
            30u);
}

// A memory warning empties the shared URL cache in memory and on disk, but the page's script
// state, the window, its visibility and the controller all stay.
TEST(AppDelegateTest, MemoryWarningEmptiesTheCacheOnly) {
  AppHarness app;
  auto& cache = platform::UrlCache::shared();
  cache.storeResponse("https://example.com/a", "answer");
  app.page("var kept = 'still here'");
  auto* window = app.delegate().window();
  auto controller = app.delegate().viewController();
  app.delegate().applicationDidReceiveMemoryWarning(app.application());
  EXPECT_FALSE(cache.cachedResponse("https://example.com/a"));
  EXPECT_EQ(cache.currentDiskUsage(), 0u);
  EXPECT_EQ(app.pageValue("kept"), "still here");
  EXPECT_EQ(app.delegate().window(), window);
  EXPECT_EQ(app.delegate().viewController(), controller);
  EXPECT_TRUE(window->isVisible());
}

// The notification is posted under container::kLocalNotification with the LocalNotification as its
// object and no userInfo. hadUserInfo starts true so the check fails if the observer never runs.
// Nothing reaches the page, and the shell traces one line naming one observer.
TEST(AppDelegateTest, LocalNotificationIsPostedAndThePageHearsNothing) {
  AppHarness app;
  std::optional<std::string> heard;
  bool hadUserInfo = true;
  platform::NotificationCenter::defaultCenter().addObserver(
      container::kLocalNotification, [&](const platform::Notification& n) {
        heard = std::any_cast<platform::LocalNotification>(n.object).alertBody;
        hadUserInfo = n.userInfo.has_value();
      });
  app.delegate().didReceiveLocalNotification(app.application(), {"shift starts", {}});
  app.runUntilIdle();
  EXPECT_EQ(heard, "shift starts");
  EXPECT_FALSE(hadUserInfo);
  EXPECT_TRUE(app.received().empty());
  EXPECT_TRUE(app.testProcess().traced("page").empty());
  EXPECT_EQ(app.testProcess().traced("shell"),
            std::vector<std::string>{"local notification \"shift starts\" heard by 1 observer"});
}

}  // namespace
