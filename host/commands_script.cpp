// Commands about the script and the application's runs rather than one road.
#include <optional>
#include <string>

#include "host/commands.h"
#include "platform/json.h"

namespace host {
namespace {

std::optional<std::string> launchOptionsArgument(const std::string& argument) {
  // Anything that does not parse to a JSON object fails the check, for example "[1]" or an
  // unclosed "{".
  if (!platform::Json::parse(argument, nullptr, false).is_object()) {
    return "needs a JSON object of launch options";
  }
  return std::nullopt;
}

}  // namespace

void registerScriptCommands(CommandRegistry& registry) {
  Command launch{"launch <json>", "launch options; only as the first command",
                 launchOptionsArgument, [](const std::string& options) {
                   runRequests().launchOptions = options;
                   return std::optional<std::string>();
                 }};
  // Only the first line may be a beforeLaunch command, and the session runs it before the first
  // process is made, so these options reach the first launch.
  launch.beforeLaunch = true;
  registry.add("launch", std::move(launch));
  registry.add("relaunch",
               {"relaunch [json]",
                "ends this run of the application and starts the next (with launch options)",
                [](const std::string& options) -> std::optional<std::string> {
                  // An empty argument is allowed; the run then uses "{}", so the next run starts
                  // with no options instead of the previous ones.
                  if (options.empty()) return std::nullopt;
                  return launchOptionsArgument(options);
                },
                [](const std::string& options) {
                  runRequests().launchOptions = options.empty() ? "{}" : options;
                  // The session reads this flag right after the line runs, ends the current run
                  // without idling its loop, and starts the next process.
                  runRequests().relaunch = true;
                  return std::optional<std::string>();
                }});
  // Taken in when the script loads, so a running script never reaches it.
  registry.add("include",
               {"include <file>", "the lines of another script, relative to this one", someArgument,
                [](const std::string&) {
                  // loadScript splices include lines away before any check, so this only runs if
                  // that splicing is bypassed; the registration still lets the command show in the
                  // usage text.
                  return std::optional<std::string>("include runs only as the script loads");
                }});
}

}  // namespace host
