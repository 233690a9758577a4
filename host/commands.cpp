/*
 * Supplies the argument checks shared by command groups, the one set of run requests for this
 * process, and the registration of every command group into a single registry. A check returns a
 * message when the argument is bad and nothing when it passes.
 */
#include "host/commands.h"

#include <charconv>

#include "platform/json.h"
#include "platform/trace_text.h"

namespace host {

std::optional<std::string> noArgument(const std::string& argument) {
  if (!argument.empty()) return "takes no argument";
  return std::nullopt;
}

std::optional<std::string> someArgument(const std::string& argument) {
  if (argument.empty()) return "needs an argument";
  return std::nullopt;
}

std::optional<std::string> integerArgument(const std::string& argument) {
  long long value = 0;
  auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
  // Empty text, a parse error, or trailing characters as in "12x" all fail; from_chars accepts a
  // leading minus but no plus sign or blanks.
  if (argument.empty() || ec != std::errc() || end != argument.data() + argument.size()) {
    return "needs an integer, not " + platform::quotedText(argument);
  }
  return std::nullopt;
}

std::optional<std::string> jsonArgument(const std::string& argument) {
  if (platform::Json::parse(argument, nullptr, false).is_discarded()) {
    return "needs a JSON value, not " + platform::quotedText(argument);
  }
  return std::nullopt;
}

long long integerOf(const std::string& argument) {
  long long value = 0;
  // Errors are ignored because integerArgument has already accepted the text; unchecked text would
  // read as 0 or as its numeric prefix.
  std::from_chars(argument.data(), argument.data() + argument.size(), value);
  return value;
}

RunRequests& runRequests() {
  static RunRequests requests;
  return requests;
}

void registerAllCommands(CommandRegistry& registry) {
  registerScriptCommands(registry);
  registerShellCommands(registry);
  registerSandboxCommands(registry);
  registerWeChatPayCommands(registry);
  registerAlipayCommands(registry);
  registerImCommands(registry);
  registerPushCommands(registry);
  registerPluginCommands(registry);
}

}  // namespace host
