// Host scripts: one command per line, "name argument text"; blank lines and lines starting
// with "#" are skipped. "include <file>" takes in the lines of another script, named relative
// to the including one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptLine {
  std::string file;
  int number = 0;
  std::string command;
  std::string argument;  // the rest of the line, trimmed
};

// "file:line: ", how a message about the line begins.
std::string placeOf(const ScriptLine& line);

std::vector<ScriptLine> parseScript(std::string_view text, const std::string& file = "script");

struct LoadedScript {
  std::vector<ScriptLine> lines;
  std::string error;  // "file:line: what", empty when the script loaded
};
// Reads a script file with its includes (at most 8 deep).
LoadedScript loadScript(const std::filesystem::path& path);

}  // namespace host
