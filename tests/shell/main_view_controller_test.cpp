/*
 * Tests the main view controller's navigation decision and what it does to the shared share
 * library when a page URL's hash carries the share marker, plus the web view's look after loads,
 * share results sent back to the page and the splitting helper. The fixture's navigate helper
 * calls shouldStartLoadWithRequest directly, so the returned answer and any sheet the call opens
 * can be checked at once. The share library is one process-wide instance whose state carries over
 * from case to case and test to test. That is why presentation counts are always compared with a
 * count read just before the step.
 */
#include "shell/main_view_controller.h"

#include <gtest/gtest.h>

#include "clients/share_library.h"
#include "platform/file_io.h"
#include "platform/image.h"
#include "platform/regex.h"
#include "platform/url.h"
#include "shell/share_trigger.h"
#include "tests/support/app_harness.h"

namespace {

using testing_support::AppHarness;

class MainViewControllerTest : public ::testing::Test {
 protected:
  // Asks the controller whether a load of url should start, as a navigation of type Other. Any
  // share sheet is opened during this call, not by a later load.
  bool navigate(const std::string& url) {
    return app.viewController().shouldStartLoadWithRequest(app.webView(), {url},
                                                           platform::NavigationType::Other);
  }
  // The web view's current URL, which after launch is the bundle's start page, so page() plus a
  // tail builds a URL on that page.
  std::string page() { return app.webView().url(); }

  AppHarness app;
  // A reference to the shared instance, not a fresh library, so its counts and credentials hold
  // whatever earlier steps left.
  clients::ShareLibrary& library = clients::ShareLibrary::shared();
};

// Even after the background is set to white, reloading the current page leaves it black and opaque
// again.
TEST_F(MainViewControllerTest, EveryFinishedLoadLeavesTheWebViewBlack) {
  EXPECT_EQ(app.webView().backgroundColor(), platform::Color::black());
  app.webView().setBackgroundColor(platform::Color::white());
  app.webView().loadRequest({page()});
  EXPECT_EQ(app.webView().backgroundColor(), platform::Color::black());
  EXPECT_TRUE(app.webView().isOpaque());
}

// Each case appends tail to the page URL. opens says whether exactly one sheet is presented. text
// is nullopt where the first field's escapes do not form valid text, and image falls back to
// "icon.png" when there is no third field.
TEST_F(MainViewControllerTest, ShareTriggerFields) {
  // From the cases: fewer than two fields opens nothing, a fourth field is ignored, and a second
  // marker after another hash mark adds nothing. Lowercase escapes in the marker or separator open
  // nothing. Only the text is unescaped ('+' to space, "%2B" to '+'); the link and image keep
  // their escapes.
  struct Case {
    std::string tail;  // what follows the page URL
    bool opens;
    std::optional<std::string> text;
    std::string link;
    std::string image;
  } cases[] = {
      {"#/%5BUMShare%5D", false, {}, "", ""},
      {"#/%5BUMShare%5Donly-one-field", false, {}, "", ""},
      {"#/%5BUMShare%5Dhi%5D%5Bhttp%3A%2F%2Fx", true, "hi", "http%3A%2F%2Fx", "icon.png"},
      {"#/%5BUMShare%5Da%5D%5Bb%5D%5Bhttp://i/p.png%5D%5Bfourth", true, "a", "b", "http://i/p.png"},
      {"#/%5BUMShare%5Da%5D%5Bb#/%5BUMShare%5Dc%5D%5Bd%5D%5Be", true, "a", "b", "icon.png"},
      {"#/%5bUMShare%5da%5D%5Bb", false, {}, "", ""},
      {"#/%5BUMShare%5Da%5d%5bb", false, {}, "", ""},
      {"#/%5BUMShare%5Da+b%2Bc%5D%5Bl", true, "a b+c", "l", "icon.png"},
      {"#/%5BUMShare%5D%E4%B8%5D%5Bl", true, std::nullopt, "l", "icon.png"},
      {"#/%5BUMShare%5D%5Bx%5D%5Bl%5D%5Bimg%5D", true, "[x", "l", "img%5D"},
      {"#/%5BUMShare%5D%E4%B8%AD%E6%96%87%5D%5Bl", true, "中文", "l", "icon.png"},
  };
  // Runs every case against the same shared library, which is why each case takes its own before
  // count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    int before = library.presentationCount();
    // The answer depends only on the URL being a page of the bundle, so it is true whether or not
    // a sheet opened.
    EXPECT_TRUE(navigate(page() + c.tail)) << "a page of the bundle loads either way";
    // ASSERT, so a case whose sheet did not open stops here instead of reading a sheet from an
    // earlier case.
    ASSERT_EQ(library.presentationCount(), before + (c.opens ? 1 : 0));
    if (!c.opens) continue;
    ASSERT_TRUE(library.currentSheet());
    EXPECT_EQ(library.currentSheet()->text, c.text);
    // Both credential sets get the same link, taken from the second field.
    EXPECT_EQ(library.weChatCredentials()->link, c.link);
    EXPECT_EQ(library.qqCredentials()->link, c.link);
    EXPECT_EQ(library.shareImageUrl(), c.image);
    // The sheet itself carries no image; the image travels only as the share image URL.
    EXPECT_FALSE(library.currentSheet()->image);
  }
}

// The log shows the raw hash after the marker ("Good+day" still escaped), then the unescaped
// content, link and image. The trace shows both credential calls, then the image URL, then the
// sheet. Its five targets are in the order shown.
TEST_F(MainViewControllerTest, TriggerSetUpAndLogLines) {
  app.testProcess().clearCaptured();
  navigate(page() + "#/%5BUMShare%5DGood+day%5D%5Bhttps://example.com/o%5D%5Bhttps://i/p.png");
  for (const char* line :
       {"hash:Good+day%5D%5Bhttps://example.com/o%5D%5Bhttps://i/p.png", "content:Good day",
        "link:https://example.com/o", "img:https://i/p.png"}) {
    EXPECT_TRUE(app.testProcess().logContains(line)) << line;
  }
  EXPECT_EQ(app.testProcess().traced("share"),
            (std::vector<std::string>{
                "setWeChatCredentials wxsample0000000000 link https://example.com/o",
                "setQqCredentials 100000000 link https://example.com/o",
                "setShareImageUrl https://i/p.png",
                "presentShareSheet text \"Good day\" without image targets "
                "qzone,qq,wxtimeline,wxsession,sina"}));
  const auto& sheet = *library.currentSheet();
  EXPECT_EQ(sheet.appKey, "sample-share-app-key");
  EXPECT_EQ(sheet.presenter, app.delegate().viewController());
  EXPECT_EQ(library.weChatCredentials()->secret, "sample-wechat-app-secret");
  EXPECT_EQ(library.qqCredentials()->secret, "sample-qq-app-key");
  // The WeChat secret is passed to the library but must appear in no trace line.
  for (const auto& line : app.testProcess().traceLines()) {
    EXPECT_EQ(line.what.find("sample-wechat-app-secret"), std::string::npos);
  }
  app.testProcess().clearCaptured();
  // A marker with nothing after it opens no sheet, yet the empty hash is still logged.
  navigate(page() + "#/%5BUMShare%5D");
  EXPECT_TRUE(app.testProcess().logContains("hash:"));
}

// An outside URL is refused even when its hash opens the sheet. A plain outside URL is refused too
// and opens nothing.
TEST_F(MainViewControllerTest, TheBaseDecidesWhetherTheUrlLoads) {
  int before = library.presentationCount();
  EXPECT_FALSE(navigate("https://example.com/#/%5BUMShare%5Da%5D%5Bb"));
  EXPECT_EQ(library.presentationCount(), before + 1) << "the sheet opens all the same";
  EXPECT_FALSE(navigate("https://example.com/plain"));
  EXPECT_EQ(library.presentationCount(), before + 1);
}

// Only code 200 reaches the page as 1; 499, 500, 201 and 0 all reach it as 0, each with its log
// text.
TEST_F(MainViewControllerTest, ShareResultReachesThePage) {
  struct Case {
    int code;
    int expected;
    const char* log;
  } cases[] = {{200, 1, "分享成功"},
               {499, 0, "分享失败"},
               {500, 0, "分享失败"},
               {201, 0, "分享失败"},
               {0, 0, "分享失败"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    app.testProcess().clearCaptured();
    // Empties the page's record first, so the check below sees only this case's callback.
    app.page("app.received = []");
    app.page("app.share('hello', 'https://example.com')");
    app.runUntilIdle();
    // ASSERT, since the checks after it read what this call sent to the page.
    ASSERT_TRUE(library.finishShare(c.code));
    EXPECT_EQ(app.pageValue("app.received"),
              platform::Json::parse(R"([{"call":"UMShare.callback","args":[)" +
                                    std::to_string(c.expected) + "]}]"));
    EXPECT_EQ(
        app.testProcess().traced("page"),
        std::vector<std::string>{"window.UMShare.callback(" + std::to_string(c.expected) + ");"});
    EXPECT_TRUE(app.testProcess().logContains(c.log));
  }
}

// Choosing wxsession opens the weixin share URL. A return URL with the QQ scheme is not taken,
// while one with the WeChat app id's scheme ends the share and the page receives 1.
TEST_F(MainViewControllerTest, AReturnUrlEndsAShareHandedToWeChat) {
  app.page("app.share('hello', 'https://example.com')");
  app.runUntilIdle();
  ASSERT_TRUE(library.chooseTarget("wxsession"));
  EXPECT_EQ(app.application().openedUrls().back(), "weixin://share?target=wxsession");
  EXPECT_FALSE(library.handleReturnUrl("tencent100000000://share?code=200"));
  EXPECT_TRUE(library.handleReturnUrl("wxsample0000000000://share?code=200"));
  EXPECT_EQ(app.pageValue("app.lastReceived().args"), platform::Json::parse("[1]"));
}

// With no image field the share image URL is the bundle's icon.png. Sharing to sina, which no
// application takes, loads that file's bytes from the bundle and makes no HTTP request.
TEST_F(MainViewControllerTest, AShareLinkWithoutImageSharesTheBundlesIcon) {
  navigate(page() + "#/%5BUMShare%5Dhello%5D%5Bhttps://example.com/o");
  ASSERT_EQ(library.shareImageUrl(), "icon.png");
  app.testProcess().clearCaptured();
  ASSERT_TRUE(library.chooseTarget("sina"));
  app.runUntilIdle();
  ASSERT_TRUE(library.lastSharedImage());
  EXPECT_EQ(library.lastSharedImage()->source, clients::SharedImage::Source::bundleImage);
  ASSERT_TRUE(library.lastSharedImage()->image);
  EXPECT_EQ(library.lastSharedImage()->image->encodedData(),
            platform::readFile(testing_support::sampleBundle() / "icon.png"));
  EXPECT_EQ(app.testProcess().traced("share"),
            (std::vector<std::string>{
                "target chosen sina",
                "no application takes sina: the share stays in the library's own screen until it "
                "ends",
                "share image from the bundle's icon.png"}));
  EXPECT_TRUE(app.testProcess().traced("http").empty()) << "no request is made";
}

TEST_F(MainViewControllerTest, TheSamplePagesShareLinkSharesAPlainLink) {
  auto html = platform::readFile(testing_support::sampleBundle() / "www" / "index.html");
  ASSERT_TRUE(html);
  // The pattern must match the whole text, with dotAll letting .* cross newlines, so the
  // replacement keeps only the captured href. With no match the text comes back unchanged, which
  // the ASSERT_NE below catches.
  auto href = platform::replaceMatches(*html, R"re(^.*href="(#/%5BUMShare%5D[^"]*)".*$)re", "$1",
                                       {.dotAll = true});
  ASSERT_TRUE(href.text) << href.error;
  ASSERT_NE(*href.text, *html) << "the sample page has a share link";
  int before = library.presentationCount();
  navigate(page() + *href.text);
  ASSERT_EQ(library.presentationCount(), before + 1);
  // The link from the sample page must parse as a URL with the https scheme and be the same for
  // both services.
  auto link = platform::parseUrl(library.weChatCredentials()->link);
  ASSERT_TRUE(link) << library.weChatCredentials()->link << " is no URL";
  EXPECT_EQ(link->scheme, "https");
  EXPECT_EQ(library.qqCredentials()->link, library.weChatCredentials()->link);
}

// splitAll keeps empty pieces, a trailing one included, and splitting an empty string gives one
// empty piece. A hash without the marker yields no trigger.
TEST(ShareTriggerTest, SplittingKeepsEmptyPieces) {
  EXPECT_EQ(shell::splitAll("a%5D%5B%5D%5Bb%5D%5B", "%5D%5B"),
            (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(shell::splitAll("", "%5D%5B"), (std::vector<std::string>{""}));
  EXPECT_FALSE(shell::findShareTrigger("file:///index.html#/other"));
}

}  // namespace
