// The host program as a user runs it: its usage text, its refusals and its transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace_text.h"
#include "tests/support/host_run.h"
#include "tests/support/test_process.h"

namespace {

using testing_support::HostRun;

// Every test here starts the program named by KESTRANE_HOST_PROGRAM through this helper and gets
// back its exit status and output.
HostRun runHost(const std::vector<std::string>& arguments) {
  return testing_support::runHost(KESTRANE_HOST_PROGRAM, arguments);
}

// Points the run at the unchanged sample bundle in the source tree and at a fixture script under
// tests/host/fixtures.
std::vector<std::string> withFixture(const char* name) {
  auto source = testing_support::sourceDir();
  return testing_support::scriptOptions((source / "bundle").string(),
                                        (source / "tests" / "host" / "fixtures" / name).string());
}

// Each of `lines` is a whole line of the run's transcript, or the end of one.
void expectLines(const HostRun& run, std::initializer_list<const char*> lines) {
  // A plain substring search, so the lines may appear in any order. Ending an expected line with
  // "\n" pins where it ends.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // On a miss, the whole transcript is printed so the missing line can be looked for by eye.
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  }
}

// Runs a fixture on a copy of the sample bundle changed by `edit`.
HostRun runFixtureOn(
    const char* name,
    const std::function<void(platform::Json& config, platform::Json& settings)>& edit) {
  // The bundle copy lives in a fresh temporary folder. It is removed right after the run and
  // before any assertion, so a failed check leaves no folder behind.
  auto folder = testing_support::makeTempDir("kestrane-bundle");
  auto bundle = testing_support::copySampleBundle(folder, edit);
  auto script = testing_support::sourceDir() / "tests" / "host" / "fixtures" / name;
  HostRun run = runHost(testing_support::scriptOptions(bundle.string(), script.string()));
  std::filesystem::remove_all(folder);
  return run;
}

// Whether a transcript line (indentation aside) is the expected one. In an expected line,
// "{id}" stands for any quoted callback id, whatever its form, and a final "…" means that only
// the beginning must match.
bool isLine(std::string_view line, std::string_view expected) {
  // On an all-blank line find_first_not_of gives npos. min caps it at the size, so the whole line
  // is removed instead of going out of range.
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  // The ellipsis is several bytes in UTF-8. ends_with and remove_suffix both work in bytes, so it
  // is removed whole.
  bool prefix = expected.ends_with("…");
  if (prefix) expected.remove_suffix(std::string_view("…").size());
  for (;;) {
    // Each round matches the text before the next "{id}" literally, then takes one quoted id off
    // the front of the line.
    auto id = expected.find("{id}");
    std::string_view piece = expected.substr(0, id);
    if (!line.starts_with(piece)) return false;
    line.remove_prefix(piece.size());
    // After the last piece, a match needs the line to be used up, unless the expected line ended
    // in an ellipsis. So "[result] {id} status 1 \"01\"" does not meet a line that also carries
    // the "(reaches nothing…" suffix.
    if (id == std::string_view::npos) return prefix || line.empty();
    // The line must go on with a quoted text that readQuotedText accepts. Its reported length is
    // then skipped, whatever characters the id holds.
    auto quoted = platform::readQuotedText(line);
    if (!quoted) return false;
    line.remove_prefix(quoted->length);
    // 4 is the length of "{id}". The rest of the expected line is matched in the next round.
    expected.remove_prefix(id + 4);
  }
}

// Each expected line appears in the transcript, in this order.
void expectLinesInOrder(const std::string& output, const std::vector<std::string>& expected) {
  std::vector<std::string> lines;
  // Splits the output on '\n'. After a final newline, start equals the size, so no empty last line
  // is added.
  for (std::size_t start = 0; start < output.size();) {
    auto end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  std::size_t next = 0;
  for (const auto& line : expected) {
    SCOPED_TRACE(line);
    while (next < lines.size() && !isLine(lines[next], line)) ++next;
    // next only moves forward, so each expected line must come after the match for the one before
    // it. ASSERT_LT stops at the first line that is missing.
    ASSERT_LT(next, lines.size()) << "not found in order in:\n" << output;
    // Steps past the match, so one transcript line cannot meet two expected lines.
    ++next;
  }
}

TEST(HostProgramTest, UsageListsEveryCommandFromTheRegistry) {
  HostRun run = runHost({});
  // Started with no arguments, the host exits with status 2 and prints its usage text.
  EXPECT_EQ(run.status, 2);
  for (const char* usage : {"launch <json>", "relaunch [json]", "include <file>",
                            "page <javascript>", "open-url <url>", "push-token <hex bytes>"}) {
    SCOPED_TRACE(usage);
    EXPECT_NE(run.output.find(usage), std::string::npos);
  }
}

TEST(HostProgramTest, AScriptUnfitToStartIsRefusedByItsLine) {
  struct Case {
    const char* fixture;
    const char* message;
  };
  // missing_include appears twice because its message is split around the path it looked for,
  // which depends on where the source tree lies. The path's tail is checked together with its line
  // end.
  const Case cases[] = {
      {"late_launch.hostscript", "late_launch.hostscript:2: launch may only be the first command"},
      // A missing include names the line that includes it, and the file it looked for.
      {"missing_include.hostscript",
       "missing_include.hostscript:3: include cannot read the script "},
      {"missing_include.hostscript", "/no-such.hostscript\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    HostRun run = runHost(withFixture(c.fixture));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // No "[app]" line means the host turned the script away before the application started.
    EXPECT_EQ(run.output.find("[app]"), std::string::npos) << "nothing ran:\n" << run.output;
  }
}

TEST(HostProgramTest, PageFaultsAndUnansweredCommandsShowInTheTranscript) {
  HostRun run = runHost(withFixture("page_faults.hostscript"));
  // Faults in the page are only reported in the transcript; the run still ends with status 0.
  EXPECT_EQ(run.status, 0) << run.output;
  expectLines(run,
              {
                  "    [page error] Error: callback fault\n",
                  "    [page error] TypeError: cannot read property 'boom' of null (in a timer)\n",
                  ("    [page error] navigation refused, not a page of the bundle; the page stays: "
                   "https://example.com/elsewhere\n"),
                  "    [page error] Error: open fault\n",
                  ("    (no answer yet to APPStore.open — this action never answers; it only opens "
                   "the store page)\n"),
              });
}

TEST(HostProgramTest, BracketsInQueriesAndNamesLoadThePageWithItsScripts) {
  auto folder = testing_support::makeTempDir("kestrane-bundle");
  auto bundle = testing_support::copySampleBundle(folder, [](platform::Json&, platform::Json&) {});
  // The page's own name holds brackets. Its script loads js/app.js relative to the page and calls
  // app.start().
  std::ofstream(bundle / "www" / "page[1].html")
      << "<script src=\"js/app.js\"></script><script>window.pageOne = true; app.start();</script>";
  auto script =
      testing_support::sourceDir() / "tests" / "host" / "fixtures" / "brackets.hostscript";
  HostRun run = runHost(testing_support::scriptOptions(bundle.string(), script.string()));
  // The bundle is removed before the checks; everything they need is already in run.output.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run.status, 0) << run.output;
  // Brackets in queries and file names appear percent-encoded as %5B and %5D in the loaded URLs. A
  // URL whose bracketed host is never closed is reported as invalid and ignored.
  expectLines(run, {
                       "www/index.html?ids%5B%5D=1&ids%5B%5D=2\n",
                       "www/index.html?f%5B0%5D=1\n",
                       "www/page%5B1%5D.html\n",
                       "    [page error] navigation to an invalid URL ignored: http://[::1\n",
                   });
  // None of the bracketed navigations may be taken for a page outside the bundle.
  EXPECT_EQ(run.output.find("navigation refused"), std::string::npos) << run.output;
}

// The note for a pay call that handed nothing to the library. kAlipayPendingNote is the note for
// one that did, whose end comes later as a callback.
constexpr const char* kAlipayRefusedNote =
    "    (no answer yet to ALPay.pay — this action never answers, and this call handed nothing to "
    "the Alipay library, so no window.Payment.callback('ALPay', status) will come either; the "
    "reason is in the system log (--show-log))\n";
constexpr const char* kAlipayPendingNote =
    "    (no answer yet to ALPay.pay — this action never answers; the payment's end comes as "
    "window.Payment.callback('ALPay', status))\n";

// The transcript's notes on unanswered commands, in order.
std::vector<std::string> unansweredNotes(const std::string& output) {
  // Each note is cut from its four-blank prefix through its newline. Searching again from at + 1
  // finds the next note after the start of this one.
  std::vector<std::string> notes;
  const std::string prefix = "    (no answer yet";
  for (auto at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
    notes.push_back(output.substr(at, output.find('\n', at) - at + 1));
  }
  return notes;
}

TEST(HostProgramTest, AlipayPayThatHandedNothingSaysNoCallbackWillCome) {
  HostRun run = runHost(withFixture("alipay_refused.hostscript"));
  EXPECT_EQ(run.status, 0) << run.output;
  // Lines 3 and 4 miss or mistype an argument; line 5 reaches the library; line 6 does both.
  EXPECT_EQ(unansweredNotes(run.output),
            (std::vector<std::string>{kAlipayRefusedNote, kAlipayRefusedNote, kAlipayPendingNote,
                                      kAlipayRefusedNote, kAlipayPendingNote}))
      << run.output;
}

// The same fixture as the test above, with an unusable private key. Each pay call then gets the
// refused note, even the calls that reached the library before.
TEST(HostProgramTest, AlipayPayWhoseSigningFailedSaysNoCallbackWillCome) {
  auto folder = testing_support::makeTempDir("kestrane-bundle");
  auto bundle =
      testing_support::copySampleBundle(folder, [](platform::Json&, platform::Json& settings) {
        settings["alipayPrivateKey"] = "not a key";
      });
  auto script =
      testing_support::sourceDir() / "tests" / "host" / "fixtures" / "alipay_refused.hostscript";
  HostRun run = runHost(testing_support::scriptOptions(bundle.string(), script.string()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run.status, 0) << run.output;
  // Once signing fails, no order string may reach the library.
  EXPECT_EQ(run.output.find("[alipay] payOrderString"), std::string::npos) << run.output;
  EXPECT_EQ(unansweredNotes(run.output),
            (std::vector<std::string>{kAlipayRefusedNote, kAlipayRefusedNote, kAlipayRefusedNote,
                                      kAlipayRefusedNote, kAlipayRefusedNote}))
      << run.output;
}

// Three notes for a PushPlugin.register call: still waiting, replaced by a later push command, or
// left without a page.
constexpr const char* kRegisterWaits =
    "(no answer yet to PushPlugin.register — this action answers when the device token or the "
    "registration error arrives)";
constexpr const char* kRegisterReplaced =
    "(no answer yet to PushPlugin.register — this call will never be answered: a later push "
    "command took its place, and the device token or the registration error goes to that one)";
constexpr const char* kRegisterPageGone =
    "(no answer yet to PushPlugin.register — the page that asked has gone, so no answer to this "
    "call reaches a page)";
// A suffix on a result line whose id no callback waits for. It starts with a blank because it
// follows the result on the same line.
constexpr const char* kAnsweredAlready =
    " (reaches nothing: no callback waits for this id; it was answered already, or its page has "
    "gone)";

TEST(HostProgramTest, AnswersThatReachNoCallbackSaySo) {
  HostRun run = runHost(withFixture("push_unheard.hostscript"));
  EXPECT_EQ(run.status, 0) << run.output;
  // A register waits only while it is the latest push command and its page is there.
  EXPECT_EQ(unansweredNotes(run.output),
            (std::vector<std::string>{std::string("    ") + kRegisterReplaced + "\n",
                                      std::string("    ") + kRegisterWaits + "\n",
                                      std::string("    ") + kRegisterReplaced + "\n",
                                      std::string("    ") + kRegisterReplaced + "\n",
                                      std::string("    ") + kRegisterWaits + "\n",
                                      std::string("    ") + kRegisterPageGone + "\n"}))
      << run.output;
  // Each push command's echo must come before the result line it causes. {id} accepts whatever id
  // the host printed. After the first token answers the register, later tokens and the error reach
  // nothing.
  expectLinesInOrder(
      run.output,
      {
          "push_unheard.hostscript:4: push-token 01",
          "[result] {id} status 1 \"01\"",
          "[console] PushPlugin.register answered OK: \"01\"",
          "push_unheard.hostscript:5: push-token 02",
          std::string("[result] {id} status 1 \"02\"") + kAnsweredAlready,
          "push_unheard.hostscript:7: push-token 03",
          std::string("[result] {id} status 1 \"03\"") + kAnsweredAlready,
          "push_unheard.hostscript:8: push-error Not now",
          std::string("[result] {id} status 9 \" - Not now\"") + kAnsweredAlready,
          "push_unheard.hostscript:10: page hybrid.exec(null, null, \"PushPlugin\", "
          "\"unregister\", [])",
          "[result] {id} status 1 \"unregistered\" (reaches nothing: the page gave no success "
          "function for it)",
          // The empty "ecb" takes the notification and calls nothing.
          "push_unheard.hostscript:12: push-notification active {\"n\": \"4\"}",
          "[page] (no call: the page's \"ecb\" is \"\", which names no function; the "
          "notification is dropped)",
      });
}

TEST(HostProgramTest, ANoteOnAnUnansweredCallStaysOneLine) {
  HostRun run =
      runFixtureOn("odd_service_name.hostscript", [](platform::Json& config, platform::Json&) {
        // The service name holds a newline and an escape character. The note must show them
        // escaped, or it would break across transcript lines.
        config["plugins"]["App\nStore\u001b"] = "APPStore";
      });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(unansweredNotes(run.output),
            std::vector<std::string>{"    (no answer yet to App\\nStore\\u001b.open — this action "
                                     "never answers; it only opens the store page)\n"})
      << run.output;
}

TEST(HostProgramTest, WithoutAStartPageNoPageCallCallsAnything) {
  // Pointing startPage at a file that is not in the bundle leaves the host running with no page
  // loaded.
  HostRun run = runFixtureOn(
      "no_start_page.hostscript",
      [](platform::Json& config, platform::Json&) { config["startPage"] = "missing.html"; });
  EXPECT_EQ(run.status, 0) << run.output;
  expectLinesInOrder(run.output,
                     {
                         "[page error] page not found in the bundle; no page is loaded: file://…",
                         "launched; no start page is loaded, so page calls call nothing",
                         "no_start_page.hostscript:2: open-url …",
                         "[page] (no call: no page is loaded)",
                         "[shell] return URL to the Alipay library",
                     });
  // The launch line must not claim that a page was loaded.
  EXPECT_EQ(run.output.find("the start page is loaded"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[page] if"), std::string::npos) << run.output;
}

TEST(HostProgramTest, EveryQuotedTextFollowsOneRule) {
  HostRun run = runFixtureOn("quoting.hostscript", [](platform::Json& config, platform::Json&) {
    // A service name with a blank, mapped to the store plug-in, so the ids of its calls hold a
    // blank too.
    config["plugins"]["App Store"] = "APPStore";
  });
  EXPECT_EQ(run.status, 0) << run.output;
  expectLinesInOrder(
      run.output,
      {
          // A blank in the service name, and so in the id, does not confuse which command
          // went unanswered.
          "[command] {id} App Store.open",
          "[result] {id} status 9 \"The service 'App Store' has no action 'nothing'\"",
          "(no answer yet to App Store.open — this action never answers; it only opens the store "
          "page)",
          // The same name, quoted or not, shows its characters alike.
          "[command] \"it's \\\"😀\\\"…",
          "[result] {id} status 9 \"No plug-in is mapped to the service 'it's \\\"😀\\\"'\"",
          "[command] \"a \\\"b\\\" \\\\ c\\n\\u2028\\u007f\\t😀…",
          "[result] {id} status 9 \"No plug-in is mapped to the service 'a \\\"b\\\" \\\\ "
          "c\\n\\u2028\\u007f\\t😀'\"",
          "[share] presentShareSheet text \"Box \\\"large\\\" \\\\ 😀\\n\" without image targets "
          "qzone,qq,wxtimeline,wxsession,sina",
          "[shell] local notification \"Tea \\\"now\\\" \\\\ 😀\" reaches nothing: nothing observes "
          "it",
      });
  // Exactly two notes are expected. Unanswered calls are told apart only by this prefix, so the
  // escaped quotes and line breaks in the names above must neither hide a note nor add one.
  EXPECT_EQ(unansweredNotes(run.output).size(), 2u) << run.output;
}

TEST(HostProgramTest, WhatDidNotHappenIsSaid) {
  HostRun run = runHost(withFixture("not_happened.hostscript"));
  EXPECT_EQ(run.status, 0) << run.output;
  expectLinesInOrder(
      run.output,
      {
          "not_happened.hostscript:3: navigate nope.html",
          "[page error] page not found in the bundle; the page stays: file://…",
          "not_happened.hostscript:4: navigate about:blank",
          "[page error] not shown, this web view shows only the bundle's pages; the page stays: "
          "about:blank",
          "[page error] navigation refused, not a page of the bundle; the page stays: "
          "https://example.com/x",
          "[shell] local notification \"Shift starts\" reaches nothing: nothing observes it",
          "not_happened.hostscript:9: share-choose qq",
          "[app] cannot open URL mqqapi://share?target=qq",
          "[share] QQ is not on the device, so the share fails at once",
          "[share] share finished with code 500",
          "not_happened.hostscript:11: share-choose qzone",
          "[share] QQ is not on the device, so the share fails at once",
          "not_happened.hostscript:13: share-choose wxsession",
          "[share] handed to WeChat; the share ends when WeChat returns with "
          "wxsample0000000000://share?code=<n>",
          "not_happened.hostscript:14: open-url wxsample0000000000://share?code=200",
          "[share] share finished with code 200",
          "not_happened.hostscript:16: share-choose sina",
          "[share] no application takes sina: the share stays in the library's own screen until "
          "it ends",
          "not_happened.hostscript:17: share-finish 200",
          "[share] share finished with code 200",
      });
}

}  // namespace
