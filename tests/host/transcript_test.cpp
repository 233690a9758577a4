/*
 * Tests three parts of the host transcript. shortened escapes control and line-separating
 * characters and cuts texts longer than 300 characters, adding the full character count. The
 * transcript pairs traced command lines with traced result lines by quoted callback id, so that
 * commands with no result are handed out once. unansweredNote builds the note for an unanswered
 * call from the call text, the plugin class it maps to and an Unanswered kind.
 */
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
  // Each long text has 301 characters, one past the 300 kept whole.
  std::string ascii(301, 'a');
  std::string wide;
  // 301 three-byte characters make 903 bytes, so the expected cut keeps the first 900 bytes, which
  // are exactly 300 characters.
  for (int i = 0; i < 301; ++i) wide += "订";  // three bytes each
  // The line break is the 301st character, so it is cut away rather than shown escaped.
  std::string breaks = std::string(300, 'b') + "\n";
  const Case cases[] = {
      {"short text unchanged", "hello", "hello"},
      {"line breaks shown", "a\nb\rc", "a\\nb\\rc"},
      {"whatever breaks or hides in a line shown as a quoted text shows it",
       "a\tb\x1b\x7f\u0085\u2028\u2029c", "a\\tb\\u001b\\u007f\\u0085\\u2028\\u2029c"},
      {"quotes and backslashes left as they are", R"(say "\n")", R"(say "\n")"},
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
  // Taking once right after starting drops anything left unanswered by earlier traces, so only the
  // commands below are counted.
  host::startTranscript();
  host::takeUnansweredCommands();
  // A command trace is the quoted callback id followed by the call; a result trace is the quoted
  // id followed by its status and message.
  platform::trace("command", "\"WXPay#1\" WXPay.pay");
  platform::trace("command", "\"ALPay#2\" ALPay.pay");
  platform::trace("command", "\"APPStore#3\" APPStore.open");
  // Ids are read as quoted texts: a blank or a quote in a service name splits nothing.
  platform::trace("command", "\"App Store#4\" App Store.open");
  platform::trace("command", "\"App Store#5\" App Store.nothing");
  platform::trace("command", "\"a \\\"b\\\" c#6\" a \"b\" c.open");
  // A result answers its command whatever its status: #1 here and #5 below, which fails with
  // status 9, both drop out.
  platform::trace("result", "\"WXPay#1\" status 1 \"\"");
  // A result for another id that merely starts alike answers nothing.
  platform::trace("result", "\"APPStore#33\" status 1 \"\"");
  platform::trace("result", "\"App Store#5\" status 9 \"The service 'App Store' has no action\"");
  auto unanswered = host::takeUnansweredCommands();
  // The sink is detached before the ASSERTs, so a failing assertion cannot leave it set for the
  // tests that follow.
  platform::setTraceSink(nullptr);
  // Left in trace order: #2, #3 (only #33 was answered), #4 and #6.
  ASSERT_EQ(unanswered.size(), 4u);
  EXPECT_EQ(unanswered[0].callbackId, "ALPay#2");
  EXPECT_EQ(unanswered[0].call, "ALPay.pay");
  EXPECT_EQ(unanswered[1].call, "APPStore.open");
  EXPECT_EQ(unanswered[2].callbackId, "App Store#4");
  EXPECT_EQ(unanswered[2].call, "App Store.open");
  EXPECT_EQ(unanswered[3].callbackId, "a \"b\" c#6");
  EXPECT_EQ(unanswered[3].call, "a \"b\" c.open");
  // A second take is empty: each unanswered command is handed out once.
  EXPECT_TRUE(host::takeUnansweredCommands().empty());
}

TEST(HostTranscriptTest, UnansweredNotesSayWhatHappensInstead) {
  struct Case {
    std::string call;
    std::string pluginClass;
    std::string expected;
    // Cases that leave this out get the usual note.
    host::Unanswered what = host::Unanswered::kUsual;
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
       host::Unanswered::kHandedNothing},
      // An action with nothing special to say of a refusal keeps its usual note.
      {"APPStore.open", "APPStore",
       "(no answer yet to APPStore.open — this action never answers; it only opens the store page)",
       host::Unanswered::kHandedNothing},
      {"PushPlugin.register", "PushPlugin",
       "(no answer yet to PushPlugin.register — this action answers when the device token or the "
       "registration error arrives)"},
      {"PushPlugin.register", "PushPlugin",
       "(no answer yet to PushPlugin.register — this call will never be answered: a later push "
       "command took its place, and the device token or the registration error goes to that "
       "one)",
       host::Unanswered::kReplaced},
      {"WXPay.pay", "WXPay", "(no answer yet to WXPay.pay)"},
      {"Unknown.thing", "", "(no answer yet to Unknown.thing)"},
  };
  for (const auto& c : cases) {
    // The same call appears with several kinds, so the trace shows the kind's number too.
    SCOPED_TRACE(c.call + " " + std::to_string(static_cast<int>(c.what)));
    EXPECT_EQ(host::unansweredNote(c.call, c.pluginClass, c.what), c.expected);
  }
}

}  // namespace
