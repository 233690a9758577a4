/*
 * Turns the host's command line into Options, and builds the usage text from the flags and every
 * command in the registry. Parsing stops with none at the first flag it does not know.
 */
#include "host/options.h"

#include <cstddef>

namespace host {
namespace {
constexpr std::size_t kUsageWidth = 34;
}  // namespace

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // A value flag given as the last argument falls through to the final else, so the whole
    // command line is rejected.
    bool hasValue = i + 1 < argc;
    if (flag == "--bundle" && hasValue) {
      options.bundle = argv[++i];
    } else if (flag == "--script" && hasValue) {
      options.script = argv[++i];
    } else if (flag == "--home" && hasValue) {
      options.home = argv[++i];
    } else if (flag == "--show-log") {
      options.showLog = true;
    } else {
      return std::nullopt;
    }
  }
  // --script is the only required flag; the others keep their defaults.
  if (options.script.empty()) return std::nullopt;
  return options;
}

std::string usageText(const CommandRegistry& registry) {
  std::string text =
      "usage: kestrane-host --script FILE [--bundle DIR] [--home DIR] [--show-log]\n"
      "  --bundle DIR  the application bundle (default: bundle)\n"
      "  --home DIR    the application's home, where system.log is kept; without it a fresh\n"
      "                temporary folder that is removed at the end\n"
      "  --show-log    prints the system log in the transcript\n\n"
      "Script lines (blank lines and lines starting with # are skipped):\n";
  for (const auto& [name, command] : registry.all()) {
    std::string usage = command.usage;
    // Usages shorter than 34 characters are padded, so help starts after 2+34+1 = 37 characters.
    // For example, "wait <milliseconds>" (19 characters) gets 15 spaces. Longer usages are left as
    // they are and push their help further right.
    if (usage.size() < kUsageWidth) usage.resize(kUsageWidth, ' ');
    text += "  " + usage + " " + command.help + "\n";
  }
  return text;
}

}  // namespace host
