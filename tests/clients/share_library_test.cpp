// The share library stand-in: which image a share goes with, given the image URL it keeps and
// the image passed to the sheet.
#include "clients/share_library.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/image.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/test_process.h"

namespace {

using clients::ShareLibrary;
using Source = clients::SharedImage::Source;
using testing_support::TestProcess;

// The bundle file's bytes, or empty when it cannot be read; shared images are compared with these
// by their encoded data.
std::string bundleBytes(const std::string& name) {
  return platform::readFile(platform::bundleFolder() / name).value_or("");
}

// Presents a sheet with the passed image (a bundle image name, or none), picks Sina Weibo and
// waits for the library to settle on the share's image.
void shareToSina(TestProcess& process, const std::optional<std::string>& passedImage) {
  auto& library = ShareLibrary::shared();
  // No view controller and no further options are given; an image is looked up by name only when
  // one is passed.
  library.presentShareSheet(nullptr, "key", "text",
                            passedImage ? platform::imageNamed(*passedImage) : nullptr, {"sina"},
                            {});
  // Choosing the target starts the share, and draining the run loop lets the library settle on an
  // image, after a fetch when the image URL needs one.
  ASSERT_TRUE(library.chooseTarget("sina"));
  process.runUntilIdle();
  // An ASSERT inside this void helper only returns from it, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(library.lastSharedImage());
}

TEST(ShareLibraryTest, AnImageUrlThatIsNoAbsoluteUrlNamesABundleImage) {
  struct Case {
    const char* name;
    std::string imageUrl;
    std::optional<std::string> passedImage;
    Source source;
    std::optional<std::string> imageFile;  // the bundle file the shared image came from
    std::string traceLine;                 // the library's last line
  };
  // A kept image URL that is not an absolute URL is looked up as a bundle image name and, when
  // found, wins over the passed image; a name without extension finds banner.png. When nothing is
  // found the passed image is used, or none. Relative and absolute paths, the empty text and a
  // scheme-relative reference are all looked up only as names.
  const Case cases[] = {
      {"the default icon.png", "icon.png", std::nullopt, Source::bundleImage, "icon.png",
       "share image from the bundle's icon.png"},
      {"preferred to the passed image", "icon.png", "banner.png", Source::bundleImage, "icon.png",
       "share image from the bundle's icon.png"},
      {"a name without extension", "banner", std::nullopt, Source::bundleImage, "banner.png",
       "share image from the bundle's banner"},
      {"not in the bundle, an image passed", "missing.png", "banner.png", Source::passedImage,
       "banner.png", "share image as passed: the bundle has no image named \"missing.png\""},
      {"not in the bundle, none passed", "missing.png", std::nullopt, Source::none, std::nullopt,
       "share without image: the bundle has no image named \"missing.png\""},
      {"the empty text", "", std::nullopt, Source::none, std::nullopt,
       "share without image: the bundle has no image named \"\""},
      {"a path out of the bundle", "../icon.png", std::nullopt, Source::none, std::nullopt,
       "share without image: the bundle has no image named \"../icon.png\""},
      {"an absolute path", "/etc/hostname", std::nullopt, Source::none, std::nullopt,
       "share without image: the bundle has no image named \"/etc/hostname\""},
      {"quotes and a backslash in the name", "a \"b\" \\.png", std::nullopt, Source::none,
       std::nullopt, R"(share without image: the bundle has no image named "a \"b\" \\.png")"},
      {"a scheme-relative reference", "//example.com/icon.png", "banner.png", Source::passedImage,
       "banner.png",
       "share image as passed: the bundle has no image named \"//example.com/icon.png\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestProcess process;
    auto& library = ShareLibrary::shared();
    // The image URL is set before the capture is cleared, so only the share's own trace lines are
    // compared.
    library.setShareImageUrl(c.imageUrl);
    process.clearCaptured();
    ASSERT_NO_FATAL_FAILURE(shareToSina(process, c.passedImage));
    const auto& shared = *library.lastSharedImage();
    EXPECT_EQ(shared.source, c.source);
    if (c.imageFile) {
      ASSERT_TRUE(shared.image);
      EXPECT_EQ(shared.image->encodedData(), bundleBytes(*c.imageFile));
    } else {
      EXPECT_FALSE(shared.image);
    }
    // Not one of these names leads to an HTTP request, the scheme-relative reference included.
    EXPECT_TRUE(process.traced("http").empty()) << "no request is made";
    ASSERT_FALSE(process.traced("share").empty());
    EXPECT_EQ(process.traced("share").back(), c.traceLine);
  }
}

TEST(ShareLibraryTest, TheImageAtTheUrlIsPreferredToThePassedOne) {
  TestProcess process;
  auto server = sandbox::SandboxServer::start({"unused", true});
  ASSERT_NE(server, nullptr);
  // The server's certificate is trusted so the library's fetches from it succeed.
  platform::addTrustedCertificatePem(server->certificatePem());
  const std::string served = bundleBytes("icon.png");
  // The icon and banner bytes must differ, or the source of a shared image could not be told by
  // its bytes.
  ASSERT_NE(served, bundleBytes("banner.png"));
  server->serve("/board.png", {200, "image/png", served, {}});
  // Served with an image type but with bytes that are no image.
  server->serve("/text.png", {200, "image/png", "no image at all", {}});
  struct Case {
    const char* name;
    std::string imageUrl;
    const char* passedImage;
    Source source;
    std::string imageBytes;
  };
  const Case cases[] = {
      {"the URL gives an image", server->baseUrl() + "/board.png", "banner.png", Source::imageUrl,
       served},
      {"the URL gives no image", server->baseUrl() + "/text.png", "banner.png", Source::passedImage,
       bundleBytes("banner.png")},
      {"the URL answers 404", server->baseUrl() + "/missing.png", "banner.png", Source::passedImage,
       bundleBytes("banner.png")},
      {"no image from either", server->baseUrl() + "/gone.png", "missing.png", Source::none, ""},
  };
  // One process and server serve every case; each share is finished so the next sheet can be
  // presented.
  auto& library = ShareLibrary::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library.setShareImageUrl(c.imageUrl);
    ASSERT_NO_FATAL_FAILURE(shareToSina(process, std::string(c.passedImage)));
    EXPECT_EQ(library.lastSharedImage()->source, c.source);
    EXPECT_EQ(library.lastSharedImage()->target, "sina");
    if (c.imageBytes.empty()) {
      EXPECT_FALSE(library.lastSharedImage()->image);
    } else {
      ASSERT_TRUE(library.lastSharedImage()->image);
      EXPECT_EQ(library.lastSharedImage()->image->encodedData(), c.imageBytes);
    }
    // Ending each share with success is required before the next case presents its sheet.
    ASSERT_TRUE(library.finishShare(clients::kShareSucceeded));
  }
}

}  // namespace
