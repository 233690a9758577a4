// The host program as a user runs it: its usage text, its refusals and its transcript.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/host_run.h"
#include "tests/support/test_process.h"

namespace {

using host_testing::HostRun;
using host_testing::runHost;

std::string withFixture(const char* name) {
  auto source = testing_support::sourceDir();
  return "--bundle " + (source / "bundle").string() + " --script " +
         (source / "tests" / "host" / "fixtures" / name).string();
}

TEST(HostProgramTest, UsageListsEveryCommandFromTheRegistry) {
  HostRun run = runHost("");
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
  const char* lines[] = {
      "    [page error] Error: callback fault\n",
      "    [page error] TypeError: cannot read property 'boom' of null (in a timer)\n",
      "    [page error] navigation refused: https://example.com/elsewhere\n",
      "    [page error] Error: open fault\n",
      ("    (no answer yet to APPStore.open — this action never answers; it only opens the store "
       "page)\n"),
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  }
}

}  // namespace
