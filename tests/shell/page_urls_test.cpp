// Relative URLs of the pages, through the whole application: the start page's hash routes
// (a share link among them) must not leak into the next page's URL or its scripts' URLs, and
// a query stays in the page's URL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "clients/share_library.h"
#include "platform/url.h"
#include "tests/support/app_harness.h"

namespace {

using testing_support::AppHarness;

class PageUrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing_support::makeTempDir("kestrane-bundle");
    testing_support::copySampleBundle(folder, [](platform::Json&, platform::Json&) {});
    std::ofstream(folder / "www" / "second.html")
        << "<!DOCTYPE html><html><head><script src=\"js/app.js\"></script>"
           "<script src=\"js/second.js\"></script></head><body>"
           "<script>app.start();</script></body></html>";
    std::ofstream(folder / "www" / "js" / "second.js")
        << "window.second = { href: location.href };";
    AppHarness::Options options;
    options.process.bundle = folder;
    app = std::make_unique<AppHarness>(options);
  }
  void TearDown() override {
    app.reset();
    std::filesystem::remove_all(folder);
  }

  std::string pageUrl(const std::string& name) {
    return platform::fileUrlOf(folder / "www" / name);
  }
  // Navigates as the page does, then lets the load run.
  void go(const std::string& reference) {
    app->page("location.href = '" + reference + "'");
    app->runUntilIdle();
  }
  // The second page loaded at `url`: its scripts ran there and raised nothing.
  void expectSecondPageAt(const std::string& url) {
    EXPECT_EQ(app->webView().url(), url);
    EXPECT_EQ(app->pageValue("location.href"), url);
    EXPECT_EQ(app->pageValue("window.second && window.second.href"), url);
    EXPECT_EQ(app->pageValue("typeof app.start"), "function");
    EXPECT_EQ(app->testProcess().traced("page error"), std::vector<std::string>{});
  }

  std::filesystem::path folder;
  std::unique_ptr<AppHarness> app;
};

TEST_F(PageUrlsTest, AfterAShareLinkARelativeNavigationOpensThePage) {
  clients::ShareLibrary& library = clients::ShareLibrary::shared();
  app->page("app.share('hi', 'https://example.com/o', 'https://example.com/img/p.png')");
  app->runUntilIdle();
  int sheets = library.presentationCount();
  ASSERT_EQ(library.shareImageUrl(), "https://example.com/img/p.png");
  app->testProcess().clearCaptured();

  go("second.html");
  EXPECT_EQ(library.presentationCount(), sheets) << "no second share sheet";
  EXPECT_EQ(library.shareImageUrl(), "https://example.com/img/p.png");
  expectSecondPageAt(pageUrl("second.html"));
}

TEST_F(PageUrlsTest, APageOpenedAtADeepRouteRunsItsScripts) {
  app->testProcess().clearCaptured();
  go("second.html#/deep/route");
  expectSecondPageAt(pageUrl("second.html") + "#/deep/route");
}

TEST_F(PageUrlsTest, TheQueryStaysInThePageUrl) {
  struct Case {
    const char* reference;
    const char* tail;  // what follows the page's file URL
  } cases[] = {
      {"second.html?q=1", "?q=1"},
      {"second.html?q=1&r=a%20b#/route", "?q=1&r=a%20b#/route"},
      {"./second.html?#", "?#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    app->webView().loadRequest({pageUrl("index.html")});
    app->testProcess().clearCaptured();
    go(c.reference);
    expectSecondPageAt(pageUrl("second.html") + c.tail);
  }
}

}  // namespace
