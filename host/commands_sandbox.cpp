// Commands that start and steer the local stand-ins of outside services.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "host/app_access.h"
#include "host/commands.h"
#include "host/sandbox_access.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/trusted_certificates.h"
#include "shell/deployment_settings.h"

namespace host {
namespace {

std::unique_ptr<sandbox::SandboxServer>& sandboxSlot() {
  static std::unique_ptr<sandbox::SandboxServer> server;
  return server;
}

const std::map<std::string, sandbox::UnifiedOrderMode>& modes() {
  using Mode = sandbox::UnifiedOrderMode;
  static const std::map<std::string, Mode> table = {
      {"normal", Mode::normal},
      {"not-found", Mode::notFound},
      {"no-prepay-id", Mode::noPrepayId},
      {"empty-prepay-id", Mode::emptyPrepayId},
      {"two-prepay-ids", Mode::twoPrepayIds},
      {"not-utf8", Mode::notUtf8},
      {"server-error", Mode::serverError},
      {"silence", Mode::silence},
  };
  return table;
}

std::optional<std::string> start(const std::string&) {
  if (sandboxSlot()) return std::nullopt;
  const auto& settings = shell::deploymentSettings();
  // The deployment names the endpoint "127.0.0.1:PORT"; the sandbox takes that port.
  int port = 0;
  auto colon = settings.weChatPayHost.rfind(':');
  if (colon != std::string::npos) port = std::atoi(settings.weChatPayHost.c_str() + colon + 1);
  sandboxSlot() = sandbox::SandboxServer::start({settings.weChatPayApiKey, true, port});
  if (!sandboxSlot()) {
    // The endpoint never shares a port, so another run holding it is the usual cause.
    return "the sandbox did not start: port " + std::to_string(port) +
           " is in use or cannot be bound on 127.0.0.1";
  }
  trustRunningSandbox();
  return std::nullopt;
}

// A file of the bundle; none for a name that leads out of it.
std::optional<std::string> bundleFile(const std::string& name) {
  auto file = platform::resolvedInside(platform::bundleFolder(), platform::bundleFolder() / name);
  return file ? platform::readFile(*file) : std::nullopt;
}

std::optional<std::string> needsSandbox() {
  if (!sandboxSlot()) return "the sandbox is not started (sandbox-start)";
  return std::nullopt;
}

}  // namespace

sandbox::SandboxServer* runningSandbox() {
  return sandboxSlot().get();
}

void trustRunningSandbox() {
  if (sandboxSlot()) platform::addTrustedCertificatePem(sandboxSlot()->certificatePem());
}

void stopSandbox() {
  sandboxSlot().reset();
}

void registerSandboxCommands(CommandRegistry& registry) {
  registry.add("sandbox-start",
               {"sandbox-start",
                "starts the local unified-order endpoint on the deployment's weChatPayHost port",
                noArgument, start});
  registry.add("sandbox-mode",
               {"sandbox-mode <mode>",
                "how the endpoint answers: normal, not-found, no-prepay-id, empty-prepay-id, "
                "two-prepay-ids, not-utf8, server-error, silence",
                [](const std::string& mode) -> std::optional<std::string> {
                  if (!modes().count(mode)) return "unknown sandbox mode '" + mode + "'";
                  return std::nullopt;
                },
                [](const std::string& mode) {
                  if (auto problem = needsSandbox()) return problem;
                  sandboxSlot()->setUnifiedOrderMode(modes().at(mode));
                  return std::optional<std::string>();
                }});
  registry.add("sandbox-serve",
               {"sandbox-serve <path> <bundle file>",
                "the sandbox answers GET <path> with a file of the bundle",
                [](const std::string& argument) -> std::optional<std::string> {
                  auto space = argument.find(' ');
                  if (argument.empty() || argument[0] != '/' || space == std::string::npos) {
                    return "needs a path starting with / and a bundle file";
                  }
                  return std::nullopt;
                },
                [](const std::string& argument) {
                  if (auto problem = needsSandbox()) return problem;
                  auto space = argument.find(' ');
                  auto file = bundleFile(argument.substr(space + 1));
                  if (!file) return std::optional<std::string>("no such bundle file");
                  sandbox::FixedAnswer answer;
                  answer.body = *file;
                  sandboxSlot()->serve(argument.substr(0, space), answer);
                  return std::optional<std::string>();
                }});
}

}  // namespace host
