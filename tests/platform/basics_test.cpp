// Small platform pieces: notification center, URLs, UTF-8, files, URL cache.
#include <gtest/gtest.h>

#include <vector>

#include "platform/file_io.h"
#include "platform/notification_center.h"
#include "platform/url.h"
#include "platform/url_cache.h"
#include "platform/utf8.h"
#include "tests/support/test_process.h"

namespace {

using testing_support::TestProcess;

// Observers are kept per name and called in the order they were added. Removing one by the token
// addObserver returned silences only that one, and B is never posted. The object travels as
// std::any and is read back with any_cast, which throws if it holds another type.
TEST(NotificationCenterTest, ObserversByNameFromAnySender) {
  TestProcess process;
  auto& center = platform::NotificationCenter::defaultCenter();
  std::vector<std::string> heard;
  auto first = center.addObserver("A", [&](const platform::Notification& n) {
    heard.push_back("first " + std::any_cast<std::string>(n.object));
  });
  center.addObserver("A", [&](const platform::Notification& n) {
    heard.push_back("second " + std::any_cast<std::string>(n.object));
  });
  center.addObserver("B", [&](const platform::Notification&) { heard.push_back("B"); });
  center.post({"A", std::string("x"), std::nullopt});
  center.removeObserver(first);
  center.post({"A", std::string("y"), std::nullopt});
  EXPECT_EQ(heard, (std::vector<std::string>{"first x", "second x", "second y"}));
}

TEST(UrlTest, PartsAndResolution) {
  // Query and fragment come back without their ? and #, with percent escapes left undecoded.
  auto parts = platform::parseUrl("wxid123://pay/?ret=-2&notifyStr=a%20b#frag");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "wxid123");
  EXPECT_EQ(parts->host, "pay");
  EXPECT_EQ(parts->query, "ret=-2&notifyStr=a%20b");
  EXPECT_EQ(parts->fragment, "frag");
  EXPECT_FALSE(platform::parseUrl("not a url"));
  // A relative path resolves against the base's directory and drops its fragment. A fragment-only
  // reference keeps the base path and swaps the fragment, escapes intact.
  EXPECT_EQ(platform::resolveUrl("file:///a/b/index.html#x", "js/app.js"), "file:///a/b/js/app.js");
  EXPECT_EQ(platform::resolveUrl("file:///a/b/index.html#x", "#/%5BUMShare%5D"),
            "file:///a/b/index.html#/%5BUMShare%5D");
  // Only file URLs map to a path, with escapes such as %20 decoded.
  EXPECT_EQ(platform::filePathOfUrl("file:///a%20b/c.html"), std::filesystem::path("/a b/c.html"));
  EXPECT_FALSE(platform::filePathOfUrl("https://example.com/c.html"));
}

TEST(Utf8Test, PercentDecodingIsStrict) {
  // Decoding fails on a cut-off escape (100%), on non-hex digits, and on bytes that are not valid
  // UTF-8: %E4%B8 stops mid-sequence and %C0%AF is an overlong form. Hex digits may be either
  // case, and empty input decodes to empty, not to failure.
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"a%20b", "a b"},
      {"%E4%B8%AD", "\xE4\xB8\xAD"},
      {"%e4%b8%ad", "\xE4\xB8\xAD"},
      {"%E4%B8", std::nullopt},
      {"100%", std::nullopt},
      {"%zz", std::nullopt},
      {"%C0%AF", std::nullopt},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(platform::percentDecodeUtf8(c.in), c.out);
  }
  EXPECT_FALSE(platform::isValidUtf8("\xED\xA0\x80"));
  EXPECT_TRUE(platform::isValidUtf8("\xF0\x9F\x98\x80"));
}

TEST(FileIoTest, AtomicWriteReplacesWholeAndReadsBack) {
  TestProcess process;
  auto path = process.home() / "deep" / "file.txt";
  ASSERT_TRUE(platform::writeFileAtomically(path, "first"));
  // Writing creates the deep folder that is not there yet. After the second write, with the third
  // argument true, the file has no group-read permission.
  ASSERT_TRUE(platform::writeFileAtomically(path, "second", true));
  EXPECT_EQ(platform::readFile(path), "second");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
  EXPECT_FALSE(platform::readFile(process.home() / "missing"));
  EXPECT_FALSE(platform::readFile(process.home())) << "a folder is no file";
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path.parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

TEST(UrlCacheTest, BoundedAndEmptiedOnRequest) {
  TestProcess process;
  // The limits are 10 bytes in memory and 20 on disk. The three stores total 13 bytes, so memory
  // cannot hold all three, yet c, stored last, can still be read.
  platform::UrlCache cache(10, 20, "cache-test");
  cache.storeResponse("a", "12345");
  cache.storeResponse("b", "67890");
  cache.storeResponse("c", "abc");
  EXPECT_LE(cache.currentMemoryUsage(), 10u);
  EXPECT_LE(cache.currentDiskUsage(), 20u);
  EXPECT_EQ(cache.cachedResponse("c"), "abc");
  cache.storeResponse("c", std::string(50, 'x'));
  EXPECT_FALSE(cache.cachedResponse("c")) << "a newer answer too large to keep drops the old one";
  cache.removeAllCachedResponses();
  EXPECT_EQ(cache.currentMemoryUsage(), 0u);
  EXPECT_EQ(cache.currentDiskUsage(), 0u);
  EXPECT_FALSE(cache.cachedResponse("c"));
}

}  // namespace
