// The commands a host script may use. Each road of the application adds its own.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace host {

struct Command {
  std::string usage;  // e.g. "open-url <url>"
  std::string help;
  // Checks the argument before anything runs; a text says what is wrong.
  std::function<std::optional<std::string>(const std::string& argument)> check;
  // Runs the command in the running application; a text says why it failed.
  std::function<std::optional<std::string>(const std::string& argument)> run;
  // Runs before the application starts, and only as the script's first line.
  bool beforeLaunch = false;
};

// What the script asks of the application's runs as a whole.
struct RunRequests {
  std::string launchOptions = "{}";  // a JSON object, for the next start
  bool relaunch = false;             // end this run once the current line is done
};
// The one set of requests of this host process.
RunRequests& runRequests();

class CommandRegistry {
 public:
  void add(const std::string& name, Command command) { commands_[name] = std::move(command); }
  const Command* find(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, Command>& all() const { return commands_; }

 private:
  std::map<std::string, Command> commands_;
};

// Argument checks shared by the roads' commands.
std::optional<std::string> noArgument(const std::string& argument);
std::optional<std::string> someArgument(const std::string& argument);
std::optional<std::string> integerArgument(const std::string& argument);
std::optional<std::string> jsonArgument(const std::string& argument);
// The value of an argument that integerArgument accepted.
long long integerOf(const std::string& argument);

// Adds every command: the script's own and those of the application's roads.
void registerAllCommands(CommandRegistry& registry);
void registerScriptCommands(CommandRegistry& registry);
void registerShellCommands(CommandRegistry& registry);
void registerSandboxCommands(CommandRegistry& registry);
void registerWeChatPayCommands(CommandRegistry& registry);
void registerAlipayCommands(CommandRegistry& registry);
void registerImCommands(CommandRegistry& registry);
void registerPushCommands(CommandRegistry& registry);
void registerPluginCommands(CommandRegistry& registry);

}  // namespace host
