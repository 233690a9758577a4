// Saving to the photo album: later on the main run loop, bytes unchanged, failures and raises.
#include "platform/photo_album.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/platform_exception.h"
#include "platform/process.h"
#include "tests/platform/fixtures/encoded_images.h"
#include "tests/support/test_process.h"

namespace {

namespace fs = std::filesystem;
using platform::PhotoAlbum;
using testing_support::TestProcess;

// One recorded completion call: the image and error it received, and whether it ran on the main
// thread.
struct CompletionCall {
  platform::ImageRef image;
  std::optional<platform::Error> error;
  bool onMainThread = false;
};

// A completion that records its calls in `calls`.
platform::SaveCompletion recordInto(std::vector<CompletionCall>& calls) {
  // The lambda holds calls by reference, so the vector must outlive the queued save; each test
  // runs the loop until idle while calls is still in scope.
  return [&calls](const platform::ImageRef& image, const std::optional<platform::Error>& error) {
    // The thread is checked inside the completion, at the moment it runs.
    calls.push_back({image, error, platform::mainRunLoop().isMainThread()});
  };
}

// The error_code overload makes a missing PhotoAlbum folder give an empty list instead of
// throwing.
std::vector<fs::path> albumFiles(const fs::path& home) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home / "PhotoAlbum", ec)) {
    files.push_back(entry.path());
  }
  return files;
}

TEST(PhotoAlbum, SaveRunsLaterAndKeepsTheEncodedBytes) {
  TestProcess process;
  struct Case {
    const char* name;
    std::string bytes;
    const char* extension;
  } cases[] = {
      {"PNG", testing_support::encodePng(6, 4), ".png"},
      {"JPEG", testing_support::encodeJpeg(8, 8, 1, 2, 3), ".jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = platform::imageWithData(c.bytes);
    ASSERT_TRUE(image);
    std::vector<CompletionCall> calls;
    // The shared album keeps photos across the loop's cases, so the growth is counted from the
    // size before this save.
    std::size_t before = PhotoAlbum::shared().savedPhotos().size();

    platform::writeImageToSavedPhotosAlbum(image, recordInto(calls));
    // The save is only queued by the call; the completion runs once the run loop is driven.
    EXPECT_TRUE(calls.empty()) << "the save must not run inside the call";
    process.runUntilIdle();

    ASSERT_EQ(calls.size(), 1u);
    // The completion receives the same shared image that was passed in.
    EXPECT_EQ(calls[0].image, image);
    EXPECT_FALSE(calls[0].error);
    auto saved = PhotoAlbum::shared().savedPhotos();
    ASSERT_EQ(saved.size(), before + 1);
    EXPECT_EQ(saved.back().image, image);
    // Photos are written under home/PhotoAlbum with an extension that follows the image's format,
    // and hold the original encoded bytes.
    EXPECT_EQ(saved.back().path.parent_path(), process.home() / "PhotoAlbum");
    EXPECT_EQ(saved.back().path.extension(), c.extension);
    EXPECT_EQ(platform::readFile(saved.back().path), c.bytes);
  }
  // One file for each of the two cases.
  EXPECT_EQ(albumFiles(process.home()).size(), 2u);
}

TEST(PhotoAlbum, CompletionRunsOnTheMainThreadWhenSavedFromTheBackground) {
  TestProcess process;
  auto image = platform::imageWithData(testing_support::encodePng(2, 2));
  std::vector<CompletionCall> calls;
  // The save is started from the background queue, yet the completion must still run on the main
  // thread.
  process.process().backgroundQueue().post(
      [&] { platform::writeImageToSavedPhotosAlbum(image, recordInto(calls)); });
  process.runUntilIdle();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].onMainThread);
  EXPECT_FALSE(calls[0].error);
}

TEST(PhotoAlbum, FailedSaveReportsAnErrorAndWritesNothing) {
  TestProcess process;
  auto image = platform::imageWithData(testing_support::encodePng(2, 2));
  // The outcome set here stays in effect until it is changed again.
  PhotoAlbum::shared().setSaveOutcome(PhotoAlbum::SaveOutcome::Fail);
  std::vector<CompletionCall> calls;
  platform::writeImageToSavedPhotosAlbum(image, recordInto(calls));
  process.runUntilIdle();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].image, image);
  ASSERT_TRUE(calls[0].error);
  EXPECT_FALSE(calls[0].error->localizedDescription.empty());
  // A failed save leaves neither a listed photo nor a file on disk.
  EXPECT_TRUE(PhotoAlbum::shared().savedPhotos().empty());
  EXPECT_TRUE(albumFiles(process.home()).empty());

  // Setting the outcome back to Save makes the next save succeed; its call is appended after the
  // failed one.
  PhotoAlbum::shared().setSaveOutcome(PhotoAlbum::SaveOutcome::Save);
  platform::writeImageToSavedPhotosAlbum(image, recordInto(calls));
  process.runUntilIdle();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[1].error);
}

TEST(PhotoAlbum, RaisingSaveThrowsFromTheCallAndNeverCompletes) {
  TestProcess process;
  auto image = platform::imageWithData(testing_support::encodePng(2, 2));
  // With Raise the call itself throws, and no completion is queued and no file is written.
  PhotoAlbum::shared().setSaveOutcome(PhotoAlbum::SaveOutcome::Raise);
  std::vector<CompletionCall> calls;
  EXPECT_THROW(platform::writeImageToSavedPhotosAlbum(image, recordInto(calls)),
               platform::PlatformException);
  process.runUntilIdle();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(albumFiles(process.home()).empty());
}

TEST(PhotoAlbum, NullImageIsSkipped) {
  TestProcess process;
  std::vector<CompletionCall> calls;
  // A null image is skipped, both with a completion and with a null completion.
  platform::writeImageToSavedPhotosAlbum(nullptr, recordInto(calls));
  platform::writeImageToSavedPhotosAlbum(nullptr, nullptr);
  process.runUntilIdle();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(PhotoAlbum::shared().savedPhotos().empty());
  EXPECT_TRUE(albumFiles(process.home()).empty());
}

TEST(PhotoAlbum, LaterSavesNeverReplaceEarlierPhotos) {
  // One home folder is shared by two processes in turn.
  auto home = testing_support::makeTempDir("kestrane-album");
  std::string first = testing_support::encodePng(3, 3);
  std::string second = testing_support::encodePng(4, 4);
  fs::path firstPath;
  {
    TestProcess::Options options;
    options.appHome = home;
    // keepHome leaves the folder on disk after the first process ends, so the second can find the
    // first photo.
    options.keepHome = true;
    TestProcess process(options);
    platform::writeImageToSavedPhotosAlbum(platform::imageWithData(first), nullptr);
    process.runUntilIdle();
    ASSERT_EQ(PhotoAlbum::shared().savedPhotos().size(), 1u);
    firstPath = PhotoAlbum::shared().savedPhotos()[0].path;
  }
  {
    TestProcess::Options options;
    options.appHome = home;
    TestProcess process(options);
    platform::writeImageToSavedPhotosAlbum(platform::imageWithData(second), nullptr);
    process.runUntilIdle();
    // savedPhotos lists only this process's save, while the folder holds both files and the first
    // file is unchanged.
    ASSERT_EQ(PhotoAlbum::shared().savedPhotos().size(), 1u);
    EXPECT_NE(PhotoAlbum::shared().savedPhotos()[0].path, firstPath);
    EXPECT_EQ(platform::readFile(firstPath), first);
    EXPECT_EQ(albumFiles(home).size(), 2u);
  }
}

}  // namespace
