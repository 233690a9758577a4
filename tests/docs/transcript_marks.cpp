/*
 * Reads transcript marks out of a check script and checks them against the host program's
 * transcript. marksOf walks the script once and tracks the latest command line, so each "#>" or
 * "#!" mark records the command it speaks of. unmetMarks splits the transcript into lines and, for
 * each mark, uses printedFor to find that command's echo and collect the lines up to the next
 * echo. A shown mark needs one collected line that meets its text; a hidden mark fails on the
 * first collected line that begins with its text.
 */
#include "tests/docs/transcript_marks.h"

#include <cctype>
#include <optional>

namespace docs_checks {
namespace {

// A mark text ending in this blank and ellipsis only has to begin a printed line. meets strips it
// by its byte size, so the multi-byte ellipsis goes as a whole.
constexpr std::string_view kPrefixEnd = " …";

// Splits on '\n' without copying, so `text` must outlive the views. A final newline adds no empty
// last line, and an empty text gives no lines.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// The host prints "<file>:<line>: <command>" before each command runs, and a failed command's
// fault in the same form; either ends what the command before it printed.
bool isScriptLineEcho(std::string_view line) {
  // Indented lines are a command's own output, so only a line starting flush can be an echo. For
  // "/tmp/c.hostscript:6: no share…", the first ": " follows "6", the last ':' before it comes
  // just before "6", and all digits in between make the line an echo.
  if (line.empty() || std::isspace(static_cast<unsigned char>(line.front()))) return false;
  auto end = line.find(": ");
  if (end == std::string_view::npos) return false;
  auto colon = line.substr(0, end).rfind(':');
  // colon == 0 turns away an empty file name, and colon + 1 == end turns away an empty line
  // number.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == end) return false;
  for (char c : line.substr(colon + 1, end - colon - 1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// What the transcript printed for one command line (or the start-up, line 0); none when that
// line never ran.
std::optional<std::vector<std::string_view>> printedFor(
    std::string_view scriptName, int commandLine, const std::vector<std::string_view>& lines) {
  std::size_t first = 0;
  if (commandLine > 0) {
    std::string echo = std::string(scriptName) + ":" + std::to_string(commandLine) + ": ";
    while (first < lines.size() && !lines[first].starts_with(echo)) ++first;
    // The first echo that begins with this exact name and line is used. With none, that command
    // never ran.
    if (first == lines.size()) return std::nullopt;
    // Steps past the echo itself, so only what the command printed is collected.
    ++first;
  }
  std::vector<std::string_view> printed;
  // Collecting stops at the next echo of any file name, so a failed command's fault line also ends
  // the block.
  for (std::size_t i = first; i < lines.size() && !isScriptLineEcho(lines[i]); ++i) {
    // Leading blanks are dropped so that marks can be written without the transcript's
    // indentation.
    printed.push_back(trimmed(lines[i]));
  }
  return printed;
}

// An expect prints nothing of its own, so a mark below it speaks of the command above it.
bool isExpectLine(std::string_view line) {
  return line == "expect" || line.starts_with("expect ");
}

bool meets(std::string_view line, std::string_view text) {
  if (text.ends_with(kPrefixEnd)) {
    return line.starts_with(text.substr(0, text.size() - kPrefixEnd.size()));
  }
  return line == text;
}

}  // namespace

// Lines are counted from 1, blank lines included, so marks and commands carry their script line
// numbers. command stays 0 until the first line that is neither a comment nor an expect, so
// earlier marks speak of the start-up.
std::vector<TranscriptMark> marksOf(std::string_view script) {
  std::vector<TranscriptMark> marks;
  int number = 0;
  int command = 0;
  for (std::string_view line : linesOf(script)) {
    ++number;
    line = trimmed(line);
    if (line.empty()) continue;
    if (line.starts_with("#> ") || line.starts_with("#! ")) {
      // line[1] tells '>' (shown) from '!' (hidden). The text after the three-character sign is
      // trimmed, so "#!   [y] hidden  " gives "[y] hidden". "#>text" with no blank is only a
      // comment.
      marks.push_back({number, command, line[1] == '>', std::string(trimmed(line.substr(3)))});
    } else if (line.front() != '#' && !isExpectLine(line)) {
      // Every other line that is not a comment or an expect becomes the command that later marks
      // refer to.
      command = number;
    }
  }
  return marks;
}

std::vector<std::string> unmetMarks(std::string_view scriptName,
                                    const std::vector<TranscriptMark>& marks,
                                    std::string_view transcript) {
  std::vector<std::string> unmet;
  auto lines = linesOf(transcript);
  for (const auto& mark : marks) {
    std::string where = std::string(scriptName) + ":" + std::to_string(mark.line) + ": ";
    std::string what = mark.commandLine > 0 ? "line " + std::to_string(mark.commandLine)
                                            : std::string("the start-up");
    auto printed = printedFor(scriptName, mark.commandLine, lines);
    if (!printed) {
      unmet.push_back(where + what + " never ran");
      continue;
    }
    if (mark.shown) {
      bool found = false;
      // The scan goes on after a match; only whether any line meets the text matters.
      for (auto line : *printed) found = found || meets(line, mark.text);
      if (!found) unmet.push_back(where + what + " printed no line " + mark.text);
    } else {
      for (auto line : *printed) {
        // A hidden mark uses a plain prefix test, and no ellipsis is stripped. Only the first
        // offending line is reported.
        if (line.starts_with(mark.text)) {
          unmet.push_back(where + what + " printed " + std::string(line));
          break;
        }
      }
    }
  }
  return unmet;
}

}  // namespace docs_checks
