// The WeChat Pay plug-in: places the order with WeChat Pay's unified-order interface, hands
// the client pay request to the WeChat library and answers the page with the provider's
// answer text. The payment's outcome reaches the page later, when WeChat returns by URL.
#pragma once

#include <functional>
#include <string>

#include "bridge/plugin_command.h"
#include "container/plugin.h"

namespace wechat {

class WXPay : public container::Plugin {
 public:
  // Page action: order number, amount in yuan, notification URL, goods description. Answers
  // status 1 with the answer text (empty without an answer, none when it is not UTF-8);
  // status 9 only when an argument is missing or not a text or number.
  void pay(const bridge::PluginCommand& command);
  // Signs the client pay request for this prepay id and hands it to the WeChat library.
  void sendPay(const std::string& prepayId);
  // Registers the deployment's WeChat application id with the WeChat library.
  void register_appid();
  // A new UUID: 36 upper-case characters.
  std::string uuidString();
};

using UuidSource = std::function<std::string()>;
// Test seam: where uuidString draws from in the current process (the platform when unset).
void setUuidSourceForTesting(UuidSource source);

}  // namespace wechat
