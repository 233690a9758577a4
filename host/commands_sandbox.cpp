// Commands that start and steer the local stand-ins of outside services.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/app_access.h"
#include "host/commands.h"
#include "host/sandbox_access.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/host_routes.h"
#include "platform/trace_text.h"
#include "platform/trusted_certificates.h"
#include "sandbox/endpoint_address.h"
#include "shell/deployment_settings.h"

namespace host {
namespace {

// The only address the sandbox is bound to; start compares the named host with it to decide
// whether a route is needed.
constexpr const char* kLoopback = "127.0.0.1";

// The running sandbox and the route under which the application reaches it, if it needs one.
struct RunningSandbox {
  // Empty means no sandbox runs; start and needsSandbox test this, and resetting it ends the
  // server.
  std::unique_ptr<sandbox::SandboxServer> server;
  // Set only when the named host or port differs from where the server listens;
  // connectRunningSandbox installs it in each new process.
  std::optional<platform::HostRoute> route;
};

// A function-local static, so one slot lasts across relaunches of the application within the
// session and is built on first use.
RunningSandbox& running() {
  static RunningSandbox slot;
  return slot;
}

std::unique_ptr<sandbox::SandboxServer>& sandboxSlot() {
  return running().server;
}

// Both the check and the run of sandbox-mode look words up in this one table, so a word that
// passes the check always resolves in the run.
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
      {"slow", Mode::slow},
  };
  return table;
}

// The port the application is taken to connect to when weChatPayHost names none.
constexpr int kHttpsPort = 443;

std::optional<std::string> start(const std::string&) {
  if (sandboxSlot()) return std::nullopt;
  const auto& settings = shell::deploymentSettings();
  // A port of 0 in the parsed address means the setting named none, and the server then picks a
  // free one.
  auto address = sandbox::endpointAddressOf(settings.weChatPayHost);
  if (!address) {
    return "the sandbox did not start: weChatPayHost " +
           platform::quotedText(settings.weChatPayHost) +
           " is not a host name with an optional port";
  }
  // A named port is the user's to keep: taken, it is an error, never a different port.
  sandboxSlot() =
      sandbox::SandboxServer::start({settings.weChatPayApiKey, true, address->port, address->host});
  if (!sandboxSlot()) {
    // With no named port, a failure cannot be blamed on a port in use, so the message names only
    // the address.
    if (address->port == 0) return "the sandbox did not start on 127.0.0.1";
    return "the sandbox did not start: port " + std::to_string(address->port) +
           " is in use or cannot be bound on 127.0.0.1";
  }
  // The application connects to the host and port it names; unless that is where the sandbox
  // listens, the route takes it there, as a hosts-file entry would on a device.
  int namedPort = address->port == 0 ? kHttpsPort : address->port;
  int boundPort = sandboxSlot()->port();
  if (address->host != kLoopback || namedPort != boundPort) {
    running().route = platform::HostRoute{address->host, namedPort, kLoopback, boundPort};
  }
  // Makes the current process trust the new certificate and use the route at once; later processes
  // get both from the session's own call.
  connectRunningSandbox();
  return std::nullopt;
}

// A file of the bundle; none for a name that leads out of it.
std::optional<std::string> bundleFile(const std::string& name) {
  // resolvedInside yields none for a name such as "../x" that leaves the bundle folder, so GET
  // answers carry bundle files only.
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

void connectRunningSandbox() {
  if (!sandboxSlot()) return;
  // The certificate is trusted before the route is added, so the first request over the route can
  // already verify the server.
  platform::addTrustedCertificatePem(sandboxSlot()->certificatePem());
  if (running().route) platform::addHostRoute(*running().route);
}

void stopSandbox() {
  // The route is cleared with the server, so a later sandbox-start computes a fresh one for its
  // new port.
  sandboxSlot().reset();
  running().route.reset();
}

void registerSandboxCommands(CommandRegistry& registry) {
  registry.add("sandbox-start",
               {"sandbox-start",
                "starts the local unified-order endpoint on 127.0.0.1: at the port weChatPayHost "
                "names, else at a free one; the application reaches it under that host",
                noArgument, start});
  registry.add(
      "sandbox-mode",
      {"sandbox-mode <mode>",
       "how the endpoint answers: normal, not-found, no-prepay-id, empty-prepay-id, "
       "two-prepay-ids, not-utf8, server-error, silence, slow (a normal answer a second late)",
       [](const std::string& mode) -> std::optional<std::string> {
         // The session checks every line before anything runs, so an unknown mode fails the script
         // before launch.
         if (!modes().count(mode)) return "unknown sandbox mode " + platform::quotedText(mode);
         return std::nullopt;
       },
       [](const std::string& mode) {
         if (auto problem = needsSandbox()) return problem;
         // at() finds the mode here because the check above already rejected any word missing from
         // the table.
         sandboxSlot()->setUnifiedOrderMode(modes().at(mode));
         return std::optional<std::string>();
       }});
  registry.add("sandbox-serve",
               {"sandbox-serve <path> <bundle file>",
                "the sandbox answers GET <path> with a file of the bundle",
                [](const std::string& argument) -> std::optional<std::string> {
                  auto space = argument.find(' ');
                  // The path ends at the first space and the rest names the file. For example,
                  // "/a.json data/a.json" serves data/a.json at /a.json, and a path itself can
                  // never hold a space.
                  if (argument.empty() || argument[0] != '/' || space == std::string::npos) {
                    return "needs a path starting with / and a bundle file";
                  }
                  return std::nullopt;
                },
                [](const std::string& argument) {
                  if (auto problem = needsSandbox()) return problem;
                  auto space = argument.find(' ');
                  // Everything after the first space is the file name, so the file name may
                  // contain spaces.
                  auto file = bundleFile(argument.substr(space + 1));
                  if (!file) return std::optional<std::string>("no such bundle file");
                  sandbox::FixedAnswer answer;
                  answer.body = *file;
                  sandboxSlot()->serve(argument.substr(0, space), answer);
                  return std::optional<std::string>();
                }});
}

}  // namespace host
