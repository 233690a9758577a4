// Commands of the Alipay road: whether the Alipay application is on the device, and the end of
// a payment in the Alipay library's own screens.
#include <string>

#include "clients/alipay_library.h"
#include "host/commands.h"
#include "platform/application.h"

namespace host {

void registerAlipayCommands(CommandRegistry& registry) {
  registry.add(
      "alipay-app",
      {"alipay-app <installed|missing>",
       "whether the Alipay application is on the device; when missing, the Alipay library takes "
       "payments in its own screens",
       [](const std::string& state) -> std::optional<std::string> {
         if (state != "installed" && state != "missing") return "needs installed or missing";
         return std::nullopt;
       },
       [](const std::string& state) {
         platform::Application::shared().setCanOpenScheme("alipay", state == "installed");
         return std::optional<std::string>();
       }});
  registry.add("alipay-finish",
               {"alipay-finish <status>",
                "the waiting Alipay payment ends in the library's own screens with that result "
                "status (9000 paid, 6001 cancelled, 4000 failed)",
                someArgument, [](const std::string& status) {
                  if (!clients::AlipayLibrary::shared().finishPayment(status)) {
                    return std::optional<std::string>("no Alipay payment is waiting");
                  }
                  return std::optional<std::string>();
                }});
}

}  // namespace host
