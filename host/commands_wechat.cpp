// Commands of the WeChat payment road and of the URLs by which outside applications return.
#include <string>

#include "host/commands.h"
#include "platform/application.h"

namespace host {

void registerWeChatPayCommands(CommandRegistry& registry) {
  registry.add("open-url",
               {"open-url <url>",
                "an outside application (WeChat, Alipay, a share target) reopens this one with "
                "a URL",
                someArgument, [](const std::string& url) -> std::optional<std::string> {
                  auto& application = platform::Application::shared();
                  if (application.delegate() == nullptr) return "the application is not launched";
                  application.openFromOutside(url);
                  return std::nullopt;
                }});
}

}  // namespace host
