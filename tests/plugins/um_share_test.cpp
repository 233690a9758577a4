/*
 * Drives the share plug-in through the application harness and checks what reaches the share
 * library. It covers the sheet's text, link, image, targets and delegate for each argument shape.
 * It checks that no result or page call follows any share outcome. It also checks that an image
 * URL left by an earlier page-triggered share is cleared before the plug-in presents its own
 * sheet. The fixture pairs one harness with the library returned by ShareLibrary::shared(), so
 * tests read counts and the current sheet before and after a call rather than assuming the library
 * starts empty.
 */
#include "plugins/um_share.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "clients/share_library.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/image.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/app_harness.h"

namespace {

using platform::Json;
using testing_support::AppHarness;

class UMShareTest : public ::testing::Test {
 protected:
  // Reads a file from the bundle folder and gives an empty string when the read fails. A
  // comparison against a missing file therefore compares against empty bytes rather than failing
  // here.
  std::string bundleBytes(const std::string& name) {
    return platform::readFile(platform::bundleFolder() / name).value_or("");
  }
  // Scans every call the page has received in this harness, so a UMShare.callback from any earlier
  // share in the same test also counts.
  bool pageHeardOfAShare() {
    for (const auto& entry : app.received()) {
      if (entry["call"] == "UMShare.callback") return true;
    }
    return false;
  }

  AppHarness app;
  // A reference to the shared library, not a copy. Presentation counts and the current sheet
  // reflect everything the plug-in has done so far.
  clients::ShareLibrary& library = clients::ShareLibrary::shared();
};

// Each case is one share call. The expected image names the bundle file whose encoded bytes the
// sheet must carry, and nullopt means the sheet must have no image at all.
TEST_F(UMShareTest, SheetImageTextAndLink) {
  // The table pins the rules. icon.png is used only when the third argument is absent or null. A
  // name without an extension gets .png added, so "banner" gives banner.png. A name that is empty,
  // unknown, a number or outside the bundle leaves no image. Text or link of the wrong type gives
  // no text and an empty link.
  struct Case {
    const char* name;
    Json args;
    std::optional<std::string> text;
    std::string link;
    std::optional<std::string> imageFile;  // the bundle file the sheet's image came from
  } cases[] = {
      {"named image", Json::parse(R"(["Orders", "https://example.com/o", "banner.png"])"), "Orders",
       "https://example.com/o", "banner.png"},
      {"two arguments", Json::parse(R"(["Orders", "https://example.com/o"])"), "Orders",
       "https://example.com/o", "icon.png"},
      {"null image", Json::parse(R"(["Orders", "https://example.com/o", null])"), "Orders",
       "https://example.com/o", "icon.png"},
      {"name without extension", Json::parse(R"(["a", "l", "banner"])"), "a", "l", "banner.png"},
      {"unknown name", Json::parse(R"(["a", "l", "missing.png"])"), "a", "l", std::nullopt},
      {"empty name", Json::parse(R"(["a", "l", ""])"), "a", "l", std::nullopt},
      {"name out of the bundle", Json::parse(R"(["a", "l", "../banner.png"])"), "a", "l",
       std::nullopt},
      {"number as image", Json::parse(R"(["a", "l", 3])"), "a", "l", std::nullopt},
      {"no arguments", Json::array(), std::nullopt, "", "icon.png"},
      {"mistyped text and link", Json::parse(R"([12, {"x": 1}])"), std::nullopt, "", "icon.png"},
      {"unicode text", Json::parse(R"(["今天 \"12\" 单", "l"])"), "今天 \"12\" 单", "l",
       "icon.png"},
  };
  // The plug-in is fetched once so the sheet's delegate can be compared with this very instance.
  auto plugin = app.viewController().pluginForService("UMShare");
  ASSERT_TRUE(plugin);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the count before and after shows each call presents exactly one sheet, even the
    // call with no arguments.
    int before = library.presentationCount();
    app.call("UMShare", "share", c.args);
    ASSERT_EQ(library.presentationCount(), before + 1);
    const auto& sheet = *library.currentSheet();
    EXPECT_EQ(sheet.text, c.text);
    // The link is set on both credential sets, so both must carry the same value, including the
    // empty link for mistyped arguments.
    EXPECT_EQ(library.weChatCredentials()->link, c.link);
    EXPECT_EQ(library.qqCredentials()->link, c.link);
    if (c.imageFile) {
      ASSERT_TRUE(sheet.image);
      EXPECT_EQ(sheet.image->encodedData(), bundleBytes(*c.imageFile));
    } else {
      EXPECT_FALSE(sheet.image) << "no image, and icon.png does not stand in";
    }
    EXPECT_EQ(sheet.appKey, "sample-share-app-key");
    EXPECT_EQ(sheet.presenter, app.delegate().viewController());
    EXPECT_EQ(sheet.targets,
              (std::vector<std::string>{"qzone", "qq", "wxtimeline", "wxsession", "sina"}));
    // The sheet holds its delegate weakly. lock() yields null if the plug-in were gone, which
    // would fail this comparison.
    EXPECT_EQ(sheet.delegate.lock().get(), dynamic_cast<clients::ShareDelegate*>(plugin.get()));
  }
  EXPECT_FALSE(library.shareImageUrl()) << "the plug-in never sets an image URL";
}

// One share per outcome code. The captured trace is cleared first so a result or page call from
// one round cannot count for the next.
TEST_F(UMShareTest, NoResultAndNoPageCallWhateverTheShareDoes) {
  for (int code : {clients::kShareSucceeded, clients::kShareCancelled, clients::kShareFailed}) {
    SCOPED_TRACE(code);
    app.testProcess().clearCaptured();
    app.call("UMShare", "share", Json::parse(R"(["t", "https://example.com"])"));
    ASSERT_TRUE(library.finishShare(code));
    // Lets any work queued by finishing the share run before the traces are read, so a late result
    // or page call would still be caught.
    app.runUntilIdle();
    EXPECT_TRUE(app.testProcess().traced("result").empty());
    EXPECT_TRUE(app.testProcess().traced("page").empty());
  }
  // A share handed to WeChat and ended by its return URL reaches the page no more.
  app.call("UMShare", "share", Json::parse(R"(["t", "https://example.com"])"));
  // The share is handed to the wxsession target and then ended by the return URL, which the
  // library must accept.
  ASSERT_TRUE(library.chooseTarget("wxsession"));
  EXPECT_TRUE(library.handleReturnUrl("wxsample0000000000://share?code=200"));
  app.runUntilIdle();
  // The page got no answer at all for the share call, not even an empty one.
  EXPECT_EQ(app.answers(), Json::array());
  EXPECT_FALSE(pageHeardOfAShare());
}

// First a share triggered by the page itself leaves an image URL in the library. Then the
// plug-in's own share must clear it and share the image it names instead.
TEST_F(UMShareTest, ATriggersImageUrlIsClearedSoThePluginSharesTheImageItNames) {
  // A local server; its certificate is registered with the platform before any of its URLs is
  // used.
  auto server = sandbox::SandboxServer::start({"unused", true});
  ASSERT_NE(server, nullptr);
  platform::addTrustedCertificatePem(server->certificatePem());
  // The two bundle images must differ, otherwise the final byte comparison could not tell which
  // one was shared.
  ASSERT_NE(bundleBytes("icon.png"), bundleBytes("banner.png"));
  // The URL serves icon.png's bytes, so an image taken from the URL differs from banner.png.
  server->serve("/img/board.png", {200, "image/png", bundleBytes("icon.png"), {}});
  const std::string boardUrl = server->baseUrl() + "/img/board.png";
  // dump() writes the URL as a quoted, escaped script string to pass as the third argument.
  app.page("app.share('board', 'https://example.com/o', " + Json(boardUrl).dump() + ")");
  app.runUntilIdle();
  ASSERT_TRUE(library.chooseTarget("sina"));
  app.runUntilIdle();
  // Confirms the setup: the first share's image really came from the URL.
  ASSERT_EQ(library.lastSharedImage()->source, clients::SharedImage::Source::imageUrl);
  ASSERT_TRUE(library.finishShare(clients::kShareSucceeded));
  // From here the trace holds only the plug-in share's calls.
  app.testProcess().clearCaptured();

  app.call("UMShare", "share", Json::parse(R"(["t", "https://example.com/p", "banner.png"])"));
  EXPECT_FALSE(library.shareImageUrl());
  // Order matters: both credential sets get the link, then the image URL is cleared, and only then
  // is the sheet presented. The image in the last entry is the one loaded from banner.png.
  EXPECT_EQ(app.testProcess().traced("share"),
            (std::vector<std::string>{
                "setWeChatCredentials wxsample0000000000 link https://example.com/p",
                "setQqCredentials 100000000 link https://example.com/p", "clearShareImageUrl",
                "presentShareSheet text \"t\" with image 32x8 targets "
                "qzone,qq,wxtimeline,wxsession,sina"}));
  ASSERT_TRUE(library.chooseTarget("sina"));
  app.runUntilIdle();
  ASSERT_TRUE(library.lastSharedImage());
  EXPECT_EQ(library.lastSharedImage()->source, clients::SharedImage::Source::passedImage);
  ASSERT_TRUE(library.lastSharedImage()->image);
  EXPECT_EQ(library.lastSharedImage()->image->encodedData(), bundleBytes("banner.png"));
  EXPECT_TRUE(app.testProcess().traced("http").empty()) << "the trigger's URL is not loaded";
  ASSERT_TRUE(library.finishShare(clients::kShareSucceeded));
  // The page's received list has exactly one entry, from the page-triggered share.
  EXPECT_EQ(app.pageValue("app.received.length"), 1) << "only the trigger's share was told";
}

}  // namespace
