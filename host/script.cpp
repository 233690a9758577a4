#include "host/script.h"

namespace host {
namespace {
std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}
}  // namespace

std::vector<ScriptLine> parseScript(std::string_view text) {
  std::vector<ScriptLine> lines;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    auto space = line.find_first_of(" \t");
    ScriptLine parsed;
    parsed.number = number;
    parsed.command = std::string(line.substr(0, space));
    if (space != std::string_view::npos) parsed.argument = std::string(trimmed(line.substr(space)));
    lines.push_back(std::move(parsed));
  }
  return lines;
}

}  // namespace host
