/*
 * Registers WXPay with the shared plug-in registry under the name "WXPay", exposing its pay method
 * as the action "pay".
 */
#include "payments/wechat/register_classes.h"

#include "container/plugin_registry.h"
#include "payments/wechat/wx_pay.h"

namespace wechat {

void registerClasses() {
  container::PluginRegistry::shared().addClass<WXPay>("WXPay", {{"pay", &WXPay::pay}});
}

}  // namespace wechat
