// The host program's command line and its usage text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/commands.h"

namespace host {

struct Options {
  std::filesystem::path bundle = "bundle";
  std::filesystem::path script;
  std::filesystem::path home;  // empty: a fresh temporary folder, removed at the end
  bool showLog = false;
};

// None when a flag is unknown, lacks its value, or no script is named.
std::optional<Options> parseOptions(int argc, char** argv);
// The flags and every script command of the registry.
std::string usageText(const CommandRegistry& registry);

}  // namespace host
