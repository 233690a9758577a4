/*
 * Tests the CDVImgDownloader plug-in's two actions through AppHarness, reading answers back from
 * the page and saves from the shared PhotoAlbum. download takes a path appended to
 * Library/NoCloud, always answers ok with that joined path, and saves only when the resolved file
 * is an image inside NoCloud. downloadWithUrl fetches from a local sandbox HTTPS server and
 * answers "success" only when non-empty content arrived, saving the bytes unchanged when they are
 * an image. A RecordingHost drives one download directly to show the answer is sent from
 * background work before the save runs, and failed saves only log.
 */
#include "plugins/img_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "container/plugin_host.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/image.h"
#include "platform/photo_album.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/app_harness.h"

namespace {

namespace fs = std::filesystem;
using platform::Json;
using testing_support::AppHarness;

// A missing bundle file yields an empty string rather than failing here.
std::string bundleBytes(const std::string& name) {
  return platform::readFile(platform::bundleFolder() / name).value_or("");
}

class ImgDownloaderTest : public ::testing::Test {
 protected:
  fs::path noCloud() { return platform::libraryFolder() / "NoCloud"; }
  std::string noCloudText() { return noCloud().string(); }
  // An ASSERT inside this void helper ends only the helper, so a failed write is reported while
  // the test keeps going.
  void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
  }
  // Read through the page, so the value is what the page script actually received.
  Json lastAnswer() { return app.pageValue("app.lastAnswer()"); }
  std::size_t answerCount() { return app.answers().size(); }
  std::size_t savedCount() { return platform::PhotoAlbum::shared().savedPhotos().size(); }

  AppHarness app;
};

// Beside real files inside NoCloud, the setup places a non-image, files outside it, a sibling
// named NoCloudphoto.png that shares NoCloud's path as a text prefix, a file symlink leading out
// and a directory symlink to Library itself.
TEST_F(ImgDownloaderTest, DownloadAnswersTheFullPathAndReadsOnlyBelowNoCloud) {
  const std::string banner = bundleBytes("banner.png");
  put(noCloud() / "photo.png", banner);
  put(noCloud() / "sub" / "deep.png", banner);
  put(noCloud() / "notes.txt", "no image here");
  put(platform::libraryFolder() / "outside.png", banner);
  put(platform::libraryFolder() / "NoCloudphoto.png", banner);
  fs::create_symlink(platform::libraryFolder() / "outside.png", noCloud() / "link.png");
  fs::create_directory_symlink(platform::libraryFolder(), noCloud() / "up");

  struct Case {
    const char* argument;
    bool saves;
  } cases[] = {
      {"/photo.png", true},
      {"/sub/deep.png", true},
      {"/./sub/../photo.png", true},  // still inside once resolved
      {"/missing.png", false},
      {"/notes.txt", false},
      {"/", false},
      {"", false},
      {"photo.png", false},  // names Library/NoCloudphoto.png, which is not below NoCloud
      {"/../outside.png", false},
      {"/sub/../../outside.png", false},
      {"/link.png", false},
      {"/up/outside.png", false},
      {"/missing/../../outside.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    auto saved = savedCount();
    app.call("CDVImgDownloader", "download", Json::array({c.argument}));
    // The answer never depends on the outcome: it is the NoCloud path with the argument appended
    // as written, so "" answers the bare NoCloud path and "photo.png" answers the path of
    // Library/NoCloudphoto.png.
    EXPECT_EQ(lastAnswer(), (Json{{"service", "CDVImgDownloader"},
                                  {"action", "download"},
                                  {"ok", true},
                                  {"message", noCloudText() + c.argument}}));
    // Only saving cases may add a photo; the ASSERT keeps back() from being read otherwise.
    ASSERT_EQ(savedCount(), saved + (c.saves ? 1 : 0));
    if (c.saves) {
      EXPECT_EQ(platform::PhotoAlbum::shared().savedPhotos().back().image->encodedData(), banner);
    }
  }
}

TEST_F(ImgDownloaderTest, DownloadWithoutATextPathAnswersAnError) {
  // An empty list, null, a number and a nested array all lack a text first argument.
  const Json argumentLists[] = {Json::array(), Json::parse("[null]"), Json::parse("[7]"),
                                Json::parse(R"([["/photo.png"]])")};
  for (const auto& args : argumentLists) {
    SCOPED_TRACE(args.dump());
    app.call("CDVImgDownloader", "download", args);
    EXPECT_EQ(lastAnswer()["ok"], false);
    EXPECT_EQ(lastAnswer()["message"], "The image path is missing or is not a text");
  }
  EXPECT_EQ(savedCount(), 0u);
}

// A host that keeps the background work for the test to run and records each answer's thread.
class RecordingHost : public container::PluginHost {
 public:
  // One sent answer, with the thread it was sent from.
  struct Answer {
    bridge::PluginResult result;
    std::string callbackId;
    std::thread::id thread;
  };
  void sendResult(const bridge::PluginResult& result, const std::string& callbackId) override {
    answers.push_back({result, callbackId, std::this_thread::get_id()});
  }
  // Work is stored instead of run, so the test decides when and on which thread it runs.
  void runOnBackgroundQueue(std::function<void()> work) override {
    queued.push_back(std::move(work));
  }

  std::vector<Answer> answers;
  std::vector<std::function<void()>> queued;
};

TEST_F(ImgDownloaderTest, DownloadAnswersFromTheBackgroundWithoutWaitingForTheSave) {
  put(noCloud() / "photo.png", bundleBytes("banner.png"));
  RecordingHost host;
  auto plugin = std::make_shared<plugins::CDVImgDownloader>();
  plugin->attach("CDVImgDownloader", app.webView(), host);
  // The weak pointer shows whether anything still holds the plug-in once the test's own reference
  // is dropped.
  std::weak_ptr<plugins::CDVImgDownloader> watched = plugin;

  bridge::PluginCommand command{"Img#7", "CDVImgDownloader", "download",
                                Json::array({"/photo.png"})};
  plugin->download(command);
  plugin.reset();
  ASSERT_EQ(host.queued.size(), 1u);
  EXPECT_TRUE(host.answers.empty()) << "the action itself sends nothing";
  EXPECT_FALSE(watched.expired()) << "the queued work keeps the plug-in";

  // The thread runs its own copy of the stored job, and the answer must come from that thread
  // rather than the test's.
  std::thread worker(host.queued.front());
  worker.join();
  ASSERT_EQ(host.answers.size(), 1u);
  EXPECT_NE(host.answers[0].thread, std::this_thread::get_id());
  EXPECT_EQ(host.answers[0].callbackId, "Img#7");
  EXPECT_EQ(host.answers[0].result.status, bridge::kStatusOk);
  EXPECT_EQ(host.answers[0].result.message, noCloudText() + "/photo.png");
  EXPECT_EQ(savedCount(), 0u) << "answered before the save ran";

  // Running the application's loop performs the save the background job left for it.
  app.runUntilIdle();
  EXPECT_EQ(savedCount(), 1u);
  // Dropping the stored job releases the last hold on the plug-in.
  host.queued.clear();
  EXPECT_TRUE(watched.expired());
}

TEST_F(ImgDownloaderTest, AFailedSaveOnlyLogs) {
  put(noCloud() / "photo.png", bundleBytes("banner.png"));
  // Fail and Raise both still answer ok with the path and leave a log line instead of an error
  // answer.
  for (auto outcome :
       {platform::PhotoAlbum::SaveOutcome::Fail, platform::PhotoAlbum::SaveOutcome::Raise}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    platform::PhotoAlbum::shared().setSaveOutcome(outcome);
    app.testProcess().clearCaptured();
    auto answers = answerCount();
    app.call("CDVImgDownloader", "download", Json::array({"/photo.png"}));
    ASSERT_EQ(answerCount(), answers + 1);
    EXPECT_EQ(lastAnswer()["ok"], true);
    EXPECT_EQ(lastAnswer()["message"], noCloudText() + "/photo.png");
    EXPECT_TRUE(app.testProcess().logContains("Something wrong happened"));
  }
  EXPECT_EQ(savedCount(), 0u);
}

class DownloadWithUrlTest : public ImgDownloaderTest {
 protected:
  void SetUp() override {
    // The server's certificate is added to the trusted set so HTTPS requests to it succeed.
    server = sandbox::SandboxServer::start({"key", true});
    ASSERT_NE(server, nullptr);
    platform::addTrustedCertificatePem(server->certificatePem());
    server->serve("/banner.png", {200, "image/png", bundleBytes("banner.png"), {}});
    server->serve("/empty", {200, "image/png", "", {}});
    server->serve("/gone", {404, "text/plain", "not here", {}});
    server->serve("/text", {200, "text/plain", "no image here", {}});
    put(noCloud() / "photo.png", bundleBytes("banner.png"));
    // A redirect to a file URL of the image placed above, next to a plain redirect to the served
    // image.
    server->serve(
        "/to-file",
        {302, "text/plain", "", {{"Location", "file://" + noCloudText() + "/photo.png"}}});
    server->serve("/to-banner", {302, "text/plain", "", {{"Location", "/banner.png"}}});
  }
  std::string url(const std::string& path) { return server->baseUrl() + path; }

  std::unique_ptr<sandbox::SandboxServer> server;
};

TEST_F(DownloadWithUrlTest, AnswersOnlyWhenContentCame) {
  struct Case {
    const char* name;
    Json args;
    bool answers;
    bool saves;
  } cases[] = {
      {"image", Json::array({url("/banner.png")}), true, true},
      {"redirect to an image", Json::array({url("/to-banner")}), true, true},
      {"content that is no image", Json::array({url("/text")}), true, false},
      {"empty content", Json::array({url("/empty")}), false, false},
      {"error status", Json::array({url("/gone")}), false, false},
      {"nobody listening", Json::array({"https://127.0.0.1:1/banner.png"}), false, false},
      {"file URL", Json::array({"file://" + noCloudText() + "/photo.png"}), false, false},
      {"redirect to a file URL", Json::array({url("/to-file")}), false, false},
      {"no URL", Json::array({"not a url"}), false, false},
      {"no argument", Json::array(), false, false},
      {"number", Json::parse("[5]"), false, false},
  };
  // A served non-image still answers but saves nothing, while empty bodies, error statuses,
  // refused connections, file URLs reached directly or by redirect and non-URL arguments produce
  // no answer at all, not even an error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answers = answerCount();
    auto saved = savedCount();
    app.call("CDVImgDownloader", "downloadWithUrl", c.args);
    ASSERT_EQ(answerCount(), answers + (c.answers ? 1 : 0));
    if (c.answers) {
      EXPECT_EQ(lastAnswer(), (Json{{"service", "CDVImgDownloader"},
                                    {"action", "downloadWithUrl"},
                                    {"ok", true},
                                    {"message", "success"}}));
    }
    ASSERT_EQ(savedCount(), saved + (c.saves ? 1 : 0));
    if (c.saves) {
      // Saved as it came, not re-encoded.
      EXPECT_EQ(platform::readFile(platform::PhotoAlbum::shared().savedPhotos().back().path),
                bundleBytes("banner.png"));
    }
  }
}

TEST_F(DownloadWithUrlTest, ARaisingPlatformAnswersAnErrorWithoutMessage) {
  struct Case {
    const char* name;
    bool decoderRaises;
    platform::PhotoAlbum::SaveOutcome album;
  } cases[] = {
      {"decoding raises", true, platform::PhotoAlbum::SaveOutcome::Save},
      {"saving raises", false, platform::PhotoAlbum::SaveOutcome::Raise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets both switches, so the second case turns decoding back to normal.
    platform::setImageDecodingRaises(c.decoderRaises);
    platform::PhotoAlbum::shared().setSaveOutcome(c.album);
    app.call("CDVImgDownloader", "downloadWithUrl", Json::array({url("/banner.png")}));
    // Strict === null in the page means the message must be present as null, not left out.
    EXPECT_EQ(app.pageValue("app.lastAnswer().ok === false && app.lastAnswer().message === null"),
              true);
  }
  EXPECT_EQ(savedCount(), 0u);
}

TEST_F(DownloadWithUrlTest, AFailedSaveOnlyLogs) {
  // Unlike a raised error, a save that merely fails still gives exactly one success answer.
  platform::PhotoAlbum::shared().setSaveOutcome(platform::PhotoAlbum::SaveOutcome::Fail);
  app.call("CDVImgDownloader", "downloadWithUrl", Json::array({url("/banner.png")}));
  EXPECT_EQ(app.answers().size(), 1u);
  EXPECT_EQ(lastAnswer()["message"], "success");
  EXPECT_TRUE(app.testProcess().logContains("Something wrong happened"));
  EXPECT_EQ(savedCount(), 0u);
}

}  // namespace
