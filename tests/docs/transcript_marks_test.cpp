// Transcript marks must fail a check exactly when the transcript does not show what they say,
// under the command they follow.
#include "tests/docs/transcript_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kTranscript =
    "starting the application from /b\n"
    "    [app] window created\n"
    "launched; the start page is loaded\n"
    "c.hostscript:2: page share()\n"
    "    [share] presentShareSheet text \"Menu\" without image\n"
    "    [share] setShareImageUrl icon.png\n"
    "c.hostscript:5: share-choose sina\n"
    "    [share] share image as passed: the bundle has no image named \"x\"\n"
    "/tmp/c.hostscript:6: no share is in progress\n"
    "    [share] late line\n";

// `unmet` holds the exact messages expected, in mark order. Empty means every mark passes.
struct Case {
  const char* name;
  const char* script;
  std::vector<std::string> unmet;
};

TEST(TranscriptMarksTest, FailExactlyWhenTheCommandAboveDidNotPrintWhatTheySay) {
  const Case cases[] = {
      {"a line printed for the command above",
       "# share\npage share()\n#> [share] setShareImageUrl icon.png\n",
       {}},
      {"blank and comment lines keep the command above",
       "\npage share()\n\n# why\n#> [share] setShareImageUrl icon.png\n",
       {}},
      {"expect lines keep the command above",
       "\npage share()\nexpect a\nexpect b\n#> [share] setShareImageUrl icon.png\n",
       {}},
      {"a line printed for another command",
       "\npage share()\n\n\nshare-choose sina\n#> [share] setShareImageUrl icon.png\n",
       {"c.hostscript:6: line 5 printed no line [share] setShareImageUrl icon.png"}},
      {"only the whole line meets a mark without an ellipsis",
       "\npage share()\n#> [share] presentShareSheet text \"Menu\"\n",
       {"c.hostscript:3: line 2 printed no line [share] presentShareSheet text \"Menu\""}},
      {"an ellipsis lets the mark begin the line",
       "\npage share()\n#> [share] presentShareSheet text \"Menu\" …\n",
       {}},
      {"a line that must not be printed",
       "\npage share()\n#! [share] setShareImageUrl\n",
       {"c.hostscript:3: line 2 printed [share] setShareImageUrl icon.png"}},
      {"a line that was not printed for that command",
       "\npage share()\n\n\nshare-choose sina\n#! [share] setShareImageUrl\n",
       {}},
      {"a failed command's fault ends what it printed",
       "\n\n\n\nshare-choose sina\n#! [share] late line\n",
       {}},
      {"a command that never ran",
       "\npage share()\npage more()\n#! [share] anything\n",
       {"c.hostscript:4: line 3 never ran"}},
      {"marks above the first command speak of the start-up",
       "#> [app] window created\n#! [share]\npage share()\n",
       {}},
      {"a start-up line that was not printed",
       "#> [app] main view controller created\npage share()\n",
       {"c.hostscript:1: the start-up printed no line [app] main view controller created"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto marks = docs_checks::marksOf(c.script);
    // If marksOf read no marks, the empty list would pass every case that expects no failures, so
    // this makes sure each case has marks.
    EXPECT_FALSE(marks.empty());
    // The name given here must equal the one in kTranscript's echoes, or every mark would be
    // reported as never run.
    EXPECT_EQ(docs_checks::unmetMarks("c.hostscript", marks, kTranscript), c.unmet);
  }
}

TEST(TranscriptMarksTest, ReadsBothKindsAndNothingElse) {
  auto marks = docs_checks::marksOf(
      "page a()\n#> [x] shown\n#!   [y] hidden  \n# a comment\n#>no blank, a comment\nwait 1\n");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].line, 2);
  EXPECT_EQ(marks[0].commandLine, 1);
  EXPECT_TRUE(marks[0].shown);
  EXPECT_EQ(marks[0].text, "[x] shown");
  EXPECT_EQ(marks[1].line, 3);
  EXPECT_FALSE(marks[1].shown);
  // Blanks between the sign and the text, and after the text, are trimmed away.
  EXPECT_EQ(marks[1].text, "[y] hidden");
}

}  // namespace
