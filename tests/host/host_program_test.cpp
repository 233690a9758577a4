// The host program as a user runs it: its usage text, its refusals and its transcript.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_run.h"
#include "tests/support/test_process.h"

namespace {

using testing_support::HostRun;

HostRun runHost(const std::vector<std::string>& arguments) {
  return testing_support::runHost(KESTRANE_HOST_PROGRAM, arguments);
}

std::vector<std::string> withFixture(const char* name) {
  auto source = testing_support::sourceDir();
  return testing_support::scriptOptions((source / "bundle").string(),
                                        (source / "tests" / "host" / "fixtures" / name).string());
}

// Each of `lines` is a whole line of the run's transcript, or the end of one.
void expectLines(const HostRun& run, std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  }
}

TEST(HostProgramTest, UsageListsEveryCommandFromTheRegistry) {
  HostRun run = runHost({});
  EXPECT_EQ(run.status, 2);
  for (const char* usage : {"launch <json>", "relaunch [json]", "include <file>",
                            "page <javascript>", "open-url <url>", "push-token <hex bytes>"}) {
    SCOPED_TRACE(usage);
    EXPECT_NE(run.output.find(usage), std::string::npos);
  }
}

TEST(HostProgramTest, LaunchOnlyAsTheFirstLine) {
  HostRun run = runHost(withFixture("late_launch.hostscript"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("late_launch.hostscript:2: launch may only be the first command"),
            std::string::npos)
      << run.output;
}

TEST(HostProgramTest, PageFaultsAndUnansweredCommandsShowInTheTranscript) {
  HostRun run = runHost(withFixture("page_faults.hostscript"));
  EXPECT_EQ(run.status, 0) << run.output;
  expectLines(run,
              {
                  "    [page error] Error: callback fault\n",
                  "    [page error] TypeError: cannot read property 'boom' of null (in a timer)\n",
                  "    [page error] navigation refused: https://example.com/elsewhere\n",
                  "    [page error] Error: open fault\n",
                  ("    (no answer yet to APPStore.open — this action never answers; it only opens "
                   "the store page)\n"),
              });
}

TEST(HostProgramTest, BracketsInQueriesAndNamesLoadThePageWithItsScripts) {
  auto folder = testing_support::makeTempDir("kestrane-bundle");
  auto bundle = testing_support::copySampleBundle(folder, [](platform::Json&, platform::Json&) {});
  std::ofstream(bundle / "www" / "page[1].html")
      << "<script src=\"js/app.js\"></script><script>window.pageOne = true; app.start();</script>";
  auto script =
      testing_support::sourceDir() / "tests" / "host" / "fixtures" / "brackets.hostscript";
  HostRun run = runHost(testing_support::scriptOptions(bundle.string(), script.string()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run.status, 0) << run.output;
  expectLines(run, {
                       "www/index.html?ids%5B%5D=1&ids%5B%5D=2\n",
                       "www/index.html?f%5B0%5D=1\n",
                       "www/page%5B1%5D.html\n",
                       "    [page error] navigation to an invalid URL ignored: http://[::1\n",
                   });
  EXPECT_EQ(run.output.find("navigation refused"), std::string::npos) << run.output;
}

constexpr const char* kAlipayRefusedNote =
    "    (no answer yet to ALPay.pay — this action never answers, and this call handed nothing to "
    "the Alipay library, so no window.Payment.callback('ALPay', status) will come either; the "
    "reason is in the system log (--show-log))\n";
constexpr const char* kAlipayPendingNote =
    "    (no answer yet to ALPay.pay — this action never answers; the payment's end comes as "
    "window.Payment.callback('ALPay', status))\n";

// The transcript's notes on unanswered commands, in order.
std::vector<std::string> unansweredNotes(const std::string& output) {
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
  EXPECT_EQ(run.output.find("[alipay] payOrderString"), std::string::npos) << run.output;
  EXPECT_EQ(unansweredNotes(run.output),
            (std::vector<std::string>{kAlipayRefusedNote, kAlipayRefusedNote, kAlipayRefusedNote,
                                      kAlipayRefusedNote, kAlipayRefusedNote}))
      << run.output;
}

}  // namespace
