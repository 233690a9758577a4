/*
 * Adds ALPay and its pay method to the shared plug-in registry under the name "ALPay".
 */
#include "payments/alipay/register_classes.h"

#include "container/plugin_registry.h"
#include "payments/alipay/al_pay.h"

namespace alipay {

void registerClasses() {
  container::PluginRegistry::shared().addClass<ALPay>("ALPay", {{"pay", &ALPay::pay}});
}

}  // namespace alipay
