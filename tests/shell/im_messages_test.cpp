// Incoming IM messages reach the page's window.EasemobIM.receive: text and image messages,
// read back from the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/im_library.h"
#include "clients/im_service.h"
#include "tests/support/app_harness.h"

namespace {

using clients::ImLibrary;
using clients::ImMessage;
using clients::ImMessageBody;
using clients::ImService;
using platform::Json;

// Only type and text are set; every other field keeps ImMessageBody's defaults.
ImMessageBody textBody(const std::string& text) {
  ImMessageBody body;
  body.type = ImMessageBody::kText;
  body.text = text;
  return body;
}

// Sizes may be fractional or negative, as the rounding cases below use.
ImMessageBody imageBody(const std::string& path, clients::ImSize size, const std::string& thumb,
                        clients::ImSize thumbSize) {
  ImMessageBody body;
  body.type = ImMessageBody::kImage;
  body.remotePath = path;
  body.size = size;
  body.thumbnailRemotePath = thumb;
  body.thumbnailSize = thumbSize;
  return body;
}

// Every message built here has "worker7" as its second field, the account the page logs in as in
// the service test.
ImMessage message(const std::string& sender, std::int64_t timestamp,
                  std::vector<ImMessageBody> bodies) {
  return ImMessage{sender, "worker7", timestamp, std::move(bodies)};
}

class ImMessagesTest : public ::testing::Test {
 protected:
  // Running until idle makes sure the page's receive call has happened before received() is read.
  void deliver(const ImMessage& m) {
    ImLibrary::shared().deliverIncomingMessage(m);
    app_.runUntilIdle();
  }
  Json received() { return app_.received(); }

  testing_support::AppHarness app_;
};

// One call with the sender, "txt", the text and the timestamp written as a decimal string, not a
// number.
TEST_F(ImMessagesTest, TextMessageReachesThePageAsFourStrings) {
  deliver(message("u1", 42, {textBody("hello")}));
  EXPECT_EQ(received(), Json::parse(R"([{"call":"EasemobIM.receive",
                                         "args":["u1","txt","hello","42"]}])"));
  EXPECT_EQ(app_.testProcess().traced("page").size(), 1u);
}

TEST_F(ImMessagesTest, ImageMessageCarriesBothPathsAndRoundedSizes) {
  struct Case {
    clients::ImSize thumb;
    clients::ImSize origin;
    Json thumbSize;
    Json originSize;
  };
  // Sizes are rounded to whole numbers before they reach the page, with halves going to the even
  // neighbour: 89.6 gives 90, 1023.5 gives 1024, 767.4 gives 767, -1.6 gives -2 and 2.5 gives 2.
  const Case cases[] = {
      {{120, 90}, {1024, 768}, {120, 90}, {1024, 768}},
      {{120, 89.6}, {1023.5, 767.4}, {120, 90}, {1024, 767}},
      {{0.4, 0}, {-1.6, 2.5}, {0, 0}, {-2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thumbSize.dump() + c.originSize.dump());
    // Clears the page's record between cases, so got holds only this case's call.
    app_.page("app.received = []");
    deliver(message("u1", 1700000000123,
                    {imageBody("https://im.example.com/full.jpg", c.origin,
                               "https://im.example.com/thumb.jpg", c.thumb)}));
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    auto args = got[0]["args"];
    EXPECT_EQ(args[0], "u1");
    EXPECT_EQ(args[1], "img");
    // The 64-bit timestamp arrives as its full decimal string.
    EXPECT_EQ(args[3], "1700000000123");
    EXPECT_EQ(args[2], (Json{{"thumb",
                              {{"url", "https://im.example.com/thumb.jpg"},
                               {"width", c.thumbSize[0]},
                               {"height", c.thumbSize[1]}}},
                             {"origin",
                              {{"url", "https://im.example.com/full.jpg"},
                               {"width", c.originSize[0]},
                               {"height", c.originSize[1]}}}}));
  }
  // The sizes are written with no decimal point.
  EXPECT_NE(app_.testProcess().traced("page").back().find("width:-2,height:2}"), std::string::npos);
}

// Only the first body decides: an image first gives one "img" call and the caption is ignored. A
// voice body first, no bodies at all, or a voice body before text give no call, and the page is
// traced only once.
TEST_F(ImMessagesTest, OnlyTheFirstBodyCountsAndOtherKindsGiveNoCall) {
  deliver(message(
      "u1", 7,
      {imageBody("https://im.example.com/a.jpg", {10, 10}, "https://im.example.com/t.jpg", {5, 5}),
       textBody("caption")}));
  auto got = received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["args"][1], "img");

  ImMessageBody voice;
  voice.type = ImMessageBody::kVoice;
  voice.remotePath = "https://im.example.com/voice.amr";
  const ImMessage silent[] = {message("u1", 8, {voice}), message("u1", 9, {}),
                              message("u1", 10, {voice, textBody("after a voice body")})};
  for (const auto& m : silent) deliver(m);
  EXPECT_EQ(received().size(), 1u);
  EXPECT_EQ(app_.testProcess().traced("page").size(), 1u);
}

TEST_F(ImMessagesTest, HostileValuesArriveUnchanged) {
  // Quotes, backslashes, CR and LF, U+2028 and U+2029, script-closing text and a control byte.
  // Each goes in as sender, text and image URLs and must arrive byte for byte, and none may run as
  // script, as the final window.pwned check shows.
  const std::string hostile[] = {
      "say \"hi\"",
      "back\\slash\\",
      "line\nbreak\r\n",
      "sep\u2028ara\u2029tors",
      "\");window.pwned=1;//",
      "'+(window.pwned=1)+'",
      "</script><b>",
      "tab\there \x01",
  };
  for (const auto& value : hostile) {
    SCOPED_TRACE(value);
    app_.page("app.received = []");
    // A negative timestamp keeps its sign as "-5".
    deliver(message(value, -5, {textBody(value)}));
    deliver(message(value, 1, {imageBody(value, {1, 2}, value + "#thumb", {3, 4})}));
    auto got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["args"], (Json{value, "txt", value, "-5"}));
    EXPECT_EQ(got[1]["args"][0], value);
    EXPECT_EQ(got[1]["args"][2]["origin"]["url"], value);
    EXPECT_EQ(got[1]["args"][2]["thumb"]["url"], value + "#thumb");
  }
  EXPECT_EQ(app_.pageValue("window.pwned === undefined"), true);
}

// A page whose EasemobIM has no receive gets no call, and nothing is recorded.
TEST_F(ImMessagesTest, APageWithoutTheReceiverIsLeftAlone) {
  app_.page("window.EasemobIM = {}");
  deliver(message("u1", 42, {textBody("hello")}));
  EXPECT_EQ(app_.testProcess().traced("page").size(), 1u);
  EXPECT_EQ(received(), Json::array());
}

// Extra registrations keep one receiver entry, so each message is handed to the page once.
TEST_F(ImMessagesTest, RegisteringTwiceStillDeliversEachMessageOnce) {
  app_.delegate().registerEaseMobDelegate();
  app_.delegate().registerEaseMobDelegate();
  EXPECT_EQ(ImLibrary::shared().receiverEntries(&app_.delegate()), 1);
  deliver(message("u1", 42, {textBody("once")}));
  EXPECT_EQ(received().size(), 1u);
}

// The shared service is reset at the start and the end because it outlives the test. A message
// sent before login and a batch held offline never reach the page; a live message while connected
// does.
TEST_F(ImMessagesTest, ServiceMessagesReachThePageOnlyWhileConnected) {
  ImService::shared().reset();
  ImService::shared().addAccount("worker7", "pa55word");
  ImService::shared().addAccount("boss", "b0ss");
  ImMessage early = message("boss", 1, {textBody("sent while you were away")});
  ASSERT_TRUE(ImService::shared().sendToUser(early));

  // Logs in through the page bridge; the answer must be "OK" before offline messages are held.
  app_.call("EasemobIM", "login", {"worker7", "pa55word"});
  ASSERT_EQ(app_.answers().back()["message"], "OK");
  ASSERT_TRUE(ImService::shared().holdOfflineMessages({message("boss", 2, {textBody("batch")})}));
  app_.runUntilIdle();
  EXPECT_EQ(received(), Json::array());

  ASSERT_TRUE(ImService::shared().sendToUser(message("boss", 3, {textBody("live")})));
  app_.runUntilIdle();
  EXPECT_EQ(received(), Json::parse(R"([{"call":"EasemobIM.receive",
                                         "args":["boss","txt","live","3"]}])"));

  // A message sent while the connection is down is not delivered after it comes back, so the count
  // stays at one.
  ImService::shared().setConnectionUp(false);
  ASSERT_TRUE(ImService::shared().sendToUser(message("boss", 4, {textBody("lost to the page")})));
  ImService::shared().setConnectionUp(true);
  app_.runUntilIdle();
  EXPECT_EQ(received().size(), 1u);
  ImService::shared().reset();
}

}  // namespace
