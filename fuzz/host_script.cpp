// Host scripts: every line that is not blank or a comment comes back with its own number, its
// first word as the command and the rest, trimmed, as the argument.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_app.h"
#include "host/script.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::textOf(data, size);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trimmed(lines[i]);
    if (!line.empty() && line.front() != '#') expected.push_back(i);
  }

  auto parsed = host::parseScript(text, "fuzz");
  fuzzing::check(parsed.size() == expected.size(), "one parsed line per command line");
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const auto& line = parsed[i];
    std::string_view source = trimmed(lines[expected[i]]);
    fuzzing::check(line.file == "fuzz", "the file name is kept");
    fuzzing::check(line.number == static_cast<int>(expected[i]) + 1, "line numbers count from 1",
                   source);
    fuzzing::check(!line.command.empty() &&
                       line.command.find_first_of(" \t") == std::string::npos &&
                       source.substr(0, line.command.size()) == line.command,
                   "the command is the first word", source);
    std::string_view rest = trimmed(source.substr(line.command.size()));
    fuzzing::check(line.argument == rest, "the argument is the rest, trimmed", source);
  }
  return 0;
}
