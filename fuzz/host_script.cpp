// Host scripts: every line that is not blank or a comment comes back with its own number, its
// first word as the command and the rest, trimmed, as the argument. Loaded from files, a
// script's includes are taken in where they stand, named relative to the including file, at
// most 8 deep; the first bad include or unreadable file is reported with its place (a missing
// include by the line that names it), and then no line comes back.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string_view firstWord(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t"));
}

namespace fs = std::filesystem;

// The scripts of one input, by their path below the root folder.
using Scripts = std::map<std::string, std::string>;

constexpr int kDeepestInclude = 8;

// What loadScript should give, worked out over the scripts in memory.
// `includedAt`: the place of the include line that names this script, empty for the first.
bool expand(const fs::path& root, const Scripts& scripts, const fs::path& path, int depth,
            host::LoadedScript& out, const std::string& includedAt = "") {
  auto found = scripts.find(path.lexically_relative(root).lexically_normal().string());
  if (found == scripts.end()) {
    out.error = includedAt.empty() ? path.string() + ": cannot read the script"
                                   : includedAt + "include cannot read the script " + path.string();
    return false;
  }
  auto lines = linesOf(found->second);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trimmed(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    std::string_view command = firstWord(line);
    std::string place = path.string() + ":" + std::to_string(i + 1) + ": ";
    std::string argument(trimmed(line.substr(command.size())));
    if (command != "include") {
      out.lines.push_back({path.string(), static_cast<int>(i) + 1, std::string(command), argument});
      continue;
    }
    if (depth >= kDeepestInclude) {
      out.error = place + "includes nest too deep";
      return false;
    }
    if (argument.empty()) {
      out.error = place + "include needs a file";
      return false;
    }
    if (!expand(root, scripts, path.parent_path() / argument, depth + 1, out, place)) return false;
  }
  return true;
}

// A line of a script: text that includes nothing, or an include naming one of a few paths
// (the scripts themselves, a folder, a missing file, none) with blanks around.
std::string scriptLine(FuzzedDataProvider& input, int& includes) {
  static const char* const named[] = {"a",    "b",        "sub/c", "c",       "d",
                                      "../a", "./b",      "sub",   "missing", "main",
                                      "",     "../sub/d", "sub/d", ".",       "../../out"};
  static const char* const blanks[] = {" ", "\t", "  ", " \t\r"};
  if (includes < 2 && input.ConsumeIntegralInRange<int>(0, 3) == 0) {
    ++includes;
    return std::string(input.ConsumeBool() ? "" : " ") + "include" +
           input.PickValueInArray(blanks) + input.PickValueInArray(named) +
           (input.ConsumeBool() ? "" : input.PickValueInArray(blanks));
  }
  std::string text = input.ConsumeRandomLengthString(24);
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  // Only the includes above name files, so nothing outside the root folder is read.
  if (firstWord(trimmed(text)) == "include") text.insert(0, "x");
  return text;
}

// Writes the scripts below the root, touching only what changed since the last input: making
// and removing files costs far more than the rest of the check.
void writeScripts(const fs::path& root, const Scripts& scripts) {
  static Scripts written;
  for (auto it = written.begin(); it != written.end();) {
    if (scripts.count(it->first) == 0) {
      std::error_code ec;
      fs::remove(root / it->first, ec);
      it = written.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [name, text] : scripts) {
    auto [before, isNew] = written.try_emplace(name, text);
    if (!isNew && before->second == text) continue;
    std::ofstream(root / name, std::ios::binary | std::ios::trunc) << text;
    before->second = text;
  }
}

fs::path scratchFolder() {
  // A memory file system where there is one: files come and go with every input.
  std::error_code ec;
  fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    fs::path folder = base / ("kestrane-fuzz-scripts-" + std::to_string(::getpid()) + "-" +
                              std::to_string(attempt));
    if (fs::create_directories(folder, ec)) return folder;
  }
}

void checkLoading(const std::uint8_t* data, std::size_t size) {
  // The root sits two folders down, so "../" paths stay inside the scratch folder.
  static const fs::path scratch = scratchFolder();
  static const fs::path root = scratch / "up" / "root";
  static const int cleanup = std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  (void)cleanup;
  std::error_code ec;
  fs::create_directories(root / "sub", ec);

  FuzzedDataProvider input(data, size);
  Scripts scripts;
  for (const char* name : {"main", "a", "b", "sub/c", "sub/d"}) {
    if (std::string(name) != "main" && input.ConsumeBool()) continue;
    int includes = 0;
    std::string text;
    for (int lines = input.ConsumeIntegralInRange<int>(0, 5); lines > 0; --lines) {
      text += scriptLine(input, includes) + (input.ConsumeBool() ? "\n" : "\r\n");
    }
    if (input.ConsumeBool()) text += scriptLine(input, includes);
    scripts[name] = text;
  }
  writeScripts(root, scripts);

  host::LoadedScript expected;
  if (!expand(root, scripts, root / "main", 0, expected)) expected.lines.clear();
  host::LoadedScript loaded = host::loadScript(root / "main");
  fuzzing::check(loaded.error == expected.error, "the first fault is reported with its place",
                 loaded.error + "\n" + expected.error);
  fuzzing::check(loaded.lines.size() == expected.lines.size(), "every line, includes taken in",
                 std::to_string(loaded.lines.size()) + " " + std::to_string(expected.lines.size()));
  for (std::size_t i = 0; i < loaded.lines.size(); ++i) {
    const auto& got = loaded.lines[i];
    const auto& want = expected.lines[i];
    fuzzing::check(got.file == want.file && got.number == want.number &&
                       got.command == want.command && got.argument == want.argument,
                   "each line keeps its file, number, command and argument",
                   want.file + ":" + std::to_string(want.number) + " " + want.command);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkLoading(data, size);
  std::string_view text = fuzzing::textOf(data, size);
  std::vector<std::string_view> lines = linesOf(text);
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
