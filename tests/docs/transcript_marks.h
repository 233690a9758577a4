// Transcript marks: comment lines of a check script that say what the host program's
// transcript must show, or must not show, under the nearest command line above them that is
// not an `expect`. They check what no `expect` in the page can see, such as what the share
// sheet was given.
//
//   #> TEXT   a line printed for that command is TEXT (leading blanks aside); a TEXT ending
//             in " …" only has to begin the line
//   #! TEXT   no line printed for that command begins with TEXT
//
// Marks above the first command refer to what the start-up printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docs_checks {

struct TranscriptMark {
  int line = 0;         // where the mark stands in the script
  int commandLine = 0;  // the command it speaks of; 0 for the start-up
  bool shown = true;    // "#>" when true, "#!" when false
  std::string text;
};

std::vector<TranscriptMark> marksOf(std::string_view script);

// One "<script>:<line>: ..." text for every mark the transcript does not meet. `scriptName`
// is the file name the host prints before each command line.
std::vector<std::string> unmetMarks(std::string_view scriptName,
                                    const std::vector<TranscriptMark>& marks,
                                    std::string_view transcript);

}  // namespace docs_checks
