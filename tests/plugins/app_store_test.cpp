/*
 * Drives the APPStore plug-in's open action through AppHarness and checks the URL the application
 * is asked to open. Whatever arguments are given, one call adds one store-page URL to openedUrls,
 * built from the bundle's storeHost and storeAppId settings, and neither callback ever answers.
 * Even when the system reports it cannot open the scheme, the URL is still requested and nothing
 * is answered or logged.
 */
#include "plugins/app_store.h"

#include <gtest/gtest.h>

#include "platform/json.h"
#include "tests/support/app_harness.h"

namespace {

using platform::Json;
using testing_support::AppHarness;
using testing_support::TestProcess;

// The page expected with the harness's default sample bundle.
constexpr const char* kSampleStorePage =
    "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewSoftware?id=000000000&mt=8";

TEST(APPStoreTest, OpensTheSameStorePageWhateverTheArguments) {
  AppHarness app;
  const Json argumentLists[] = {Json::array(), Json::parse(R"(["x", 1, null])"),
                                Json::parse(R"([{"id": "123"}])")};
  for (const auto& args : argumentLists) {
    SCOPED_TRACE(args.dump());
    // Clearing the captures for each list keeps the trace checks below to this call alone.
    app.testProcess().clearCaptured();
    auto opened = app.application().openedUrls().size();
    app.call("APPStore", "open", args);
    ASSERT_EQ(app.application().openedUrls().size(), opened + 1);
    EXPECT_EQ(app.application().openedUrls().back(), kSampleStorePage);
    EXPECT_TRUE(app.testProcess().traced("result").empty());
    EXPECT_TRUE(app.testProcess().traced("page").empty());
  }
  EXPECT_EQ(app.answers(), Json::array()) << "neither callback is ever called";
}

TEST(APPStoreTest, NothingHappensWhenTheSystemCannotOpenIt) {
  AppHarness app;
  // The open request is still recorded although the scheme is refused.
  app.application().setCanOpenScheme("itms-apps", false);
  app.testProcess().clearCaptured();
  app.call("APPStore", "open");
  EXPECT_EQ(app.application().openedUrls().back(), kSampleStorePage);
  EXPECT_EQ(app.answers(), Json::array());
  EXPECT_TRUE(app.testProcess().logLines().empty());
}

TEST(APPStoreTest, HostAndIdComeFromTheDeploymentSettings) {
  auto folder = testing_support::makeTempDir("store-bundle");
  TestProcess::Options process;
  // The bundle is copied into the temporary folder with these two settings changed before the
  // harness starts from it.
  process.bundle = testing_support::copySampleBundle(folder, [](Json&, Json& settings) {
    settings["storeHost"] = "store.example.org";
    settings["storeAppId"] = "424242";
  });
  AppHarness app({process, true});
  app.call("APPStore", "open");
  EXPECT_EQ(app.application().openedUrls().back(),
            "itms-apps://store.example.org/WebObjects/MZStore.woa/wa/viewSoftware?id=424242&mt=8");
  std::filesystem::remove_all(folder);
}

}  // namespace
