// Host scripts: one command per line, "name argument text"; blank lines and lines starting
// with "#" are skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptLine {
  int number = 0;
  std::string command;
  std::string argument;  // the rest of the line, trimmed
};

std::vector<ScriptLine> parseScript(std::string_view text);

}  // namespace host
