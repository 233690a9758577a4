#include "host/transcript.h"

#include <gtest/gtest.h>

#include <string>

#include "host/unanswered.h"
#include "platform/trace.h"

namespace {

TEST(HostTranscriptTest, LongTextsAreCutAndCountedInCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  std::string ascii(301, 'a');
  std::string wide;
  for (int i = 0; i < 301; ++i) wide += "订";  // three bytes each
  std::string breaks = std::string(300, 'b') + "\n";
  const Case cases[] = {
      {"short text unchanged", "hello", "hello"},
      {"line breaks shown", "a\nb\rc", "a\\nb\\rc"},
      {"300 characters kept whole", std::string(300, 'x'), std::string(300, 'x')},
      {"ASCII past 300", ascii, std::string(300, 'a') + " … (301 characters)"},
      {"non-ASCII counted as characters, not bytes", wide,
       wide.substr(0, 900) + " … (301 characters)"},
      {"a line break counts as one character", breaks,
       std::string(300, 'b') + " … (301 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::shortened(c.text), c.expected);
  }
}

TEST(HostTranscriptTest, CommandsWithoutAResultAreHandedOutOnce) {
  host::startTranscript();
  host::takeUnansweredCommands();
  platform::trace("command", "WXPay#1 WXPay.pay");
  platform::trace("command", "ALPay#2 ALPay.pay");
  platform::trace("command", "APPStore#3 APPStore.open");
  platform::trace("result", "WXPay#1 status 1 \"\"");
  // A result for another id that merely starts alike answers nothing.
  platform::trace("result", "APPStore#33 status 1 \"\"");
  auto unanswered = host::takeUnansweredCommands();
  platform::setTraceSink(nullptr);
  ASSERT_EQ(unanswered.size(), 2u);
  EXPECT_EQ(unanswered[0].callbackId, "ALPay#2");
  EXPECT_EQ(unanswered[0].call, "ALPay.pay");
  EXPECT_EQ(unanswered[1].call, "APPStore.open");
  EXPECT_TRUE(host::takeUnansweredCommands().empty());
}

TEST(HostTranscriptTest, UnansweredNotesSayWhatHappensInstead) {
  struct Case {
    std::string call;
    std::string pluginClass;
    std::string expected;
    bool refused = false;  // the action stopped before handing anything on
  };
  const Case cases[] = {
      {"ALPay.pay", "ALPay",
       "(no answer yet to ALPay.pay — this action never answers; the payment's end comes as "
       "window.Payment.callback('ALPay', status))"},
      // The page's service name is shown; the note follows the class it maps to.
      {"alpay.pay", "ALPay",
       "(no answer yet to alpay.pay — this action never answers; the payment's end comes as "
       "window.Payment.callback('ALPay', status))"},
      {"CDVImgDownloader.downloadWithUrl", "CDVImgDownloader",
       "(no answer yet to CDVImgDownloader.downloadWithUrl — this action answers only when "
       "content was downloaded)"},
      {"ALPay.pay", "ALPay",
       "(no answer yet to ALPay.pay — this action never answers, and this call handed nothing to "
       "the Alipay library, so no window.Payment.callback('ALPay', status) will come either; the "
       "reason is in the system log (--show-log))",
       true},
      // An action with nothing special to say of a refusal keeps its usual note.
      {"APPStore.open", "APPStore",
       "(no answer yet to APPStore.open — this action never answers; it only opens the store page)",
       true},
      {"WXPay.pay", "WXPay", "(no answer yet to WXPay.pay)"},
      {"Unknown.thing", "", "(no answer yet to Unknown.thing)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call + (c.refused ? " refused" : ""));
    EXPECT_EQ(host::unansweredNote(c.call, c.pluginClass, c.refused), c.expected);
  }
}

}  // namespace
