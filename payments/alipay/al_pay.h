// The Alipay plug-in: the page's "pay" action fills an order from its four arguments, signs
// it with the merchant's RSA key and hands it to the Alipay library. The action never answers
// the command; the outcome reaches the page only as window.Payment.callback('ALPay', status),
// made by the payment's result callback.
#pragma once

#include "bridge/plugin_command.h"
#include "container/plugin.h"
#include "platform/json.h"

namespace alipay {

class ALPay : public container::Plugin {
 public:
  // Arguments: order number, amount in yuan, notification URL, description of the goods.
  void pay(const bridge::PluginCommand& command);

  // One payment's result from the library: its "resultStatus" goes to the page.
  void alipayResultCallback(const platform::Json& result);
};

}  // namespace alipay
