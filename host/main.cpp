// The host program: starts the application from a bundle as the platform would, feeds it the
// outside events of a script and prints a transcript of what the native side did.
#include <cstdio>

#include "host/commands.h"
#include "host/options.h"
#include "host/script.h"
#include "host/session.h"

int main(int argc, char** argv) {
  host::CommandRegistry registry;
  host::registerAllCommands(registry);
  auto options = host::parseOptions(argc, argv);
  if (!options) {
    std::fputs(host::usageText(registry).c_str(), stdout);
    return 2;
  }
  auto script = host::loadScript(options->script);
  if (!script.error.empty()) {
    std::fprintf(stderr, "%s\n", script.error.c_str());
    return 2;
  }
  return host::runSession(*options, std::move(script.lines), registry, argc, argv);
}
