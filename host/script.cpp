/*
 * Reads host scripts into ScriptLines. parseScript splits the text into numbered commands, and
 * load reads one file and splices the lines of each include in place, recursing one level deeper
 * per include. The first error stops the whole load, and loadScript then returns no lines, only
 * the error.
 */
#include "host/script.h"

#include "platform/file_io.h"

namespace host {
namespace {
// The top script is at depth 0, so a chain of includes stops at 8 levels; this also ends a script
// that includes itself.
constexpr int kDeepestInclude = 8;

std::string_view trimmed(std::string_view text) {
  // Trimming \r lets files with CRLF line ends parse the same.
  const char* blanks = " \t\r";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// `includedBy`: the include line that names this script, none for the first script.
bool load(const std::filesystem::path& path, int depth, LoadedScript& out,
          const ScriptLine* includedBy = nullptr) {
  auto text = platform::readFile(path);
  if (!text) {
    out.error = includedBy
                    ? placeOf(*includedBy) + "include cannot read the script " + path.string()
                    : path.string() + ": cannot read the script";
    return false;
  }
  for (auto& line : parseScript(*text, path.string())) {
    if (line.command != "include") {
      out.lines.push_back(std::move(line));
      continue;
    }
    if (depth >= kDeepestInclude) {
      out.error = placeOf(line) + "includes nest too deep";
      return false;
    }
    if (line.argument.empty()) {
      out.error = placeOf(line) + "include needs a file";
      return false;
    }
    // The included file is named relative to the including script's folder, and an error from any
    // deeper level stops this one too.
    if (!load(path.parent_path() / line.argument, depth + 1, out, &line)) return false;
  }
  return true;
}
}  // namespace

std::vector<ScriptLine> parseScript(std::string_view text, const std::string& file) {
  std::vector<ScriptLine> lines;
  int number = 0;
  std::size_t start = 0;
  // The <= reads a last line without a trailing newline. A text ending in '\n' yields one extra
  // empty line, which is skipped. Numbers count every line, skipped ones included, so messages
  // name the file's real line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    auto space = line.find_first_of(" \t");
    ScriptLine parsed;
    parsed.file = file;
    parsed.number = number;
    parsed.command = std::string(line.substr(0, space));
    // The command ends at the first space or tab; a line with neither has an empty argument.
    if (space != std::string_view::npos) parsed.argument = std::string(trimmed(line.substr(space)));
    lines.push_back(std::move(parsed));
  }
  return lines;
}

std::string placeOf(const ScriptLine& line) {
  return line.file + ":" + std::to_string(line.number) + ": ";
}

LoadedScript loadScript(const std::filesystem::path& path) {
  LoadedScript out;
  // Clearing the lines means the caller sees either lines or an error, never a partial script.
  if (!load(path, 0, out)) out.lines.clear();
  return out;
}

}  // namespace host
