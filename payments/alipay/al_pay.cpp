/*
 * Checks and reads the page's four pay arguments, logs them, fills an Order from them and from the
 * deployment settings, and signs the order's text with the merchant's RSA key. It then hands the
 * signed text to the Alipay library with a callback that holds the plug-in alive. When the library
 * answers, the callback takes its resultStatus and runs the page's Payment.callback with it.
 */
#include "payments/alipay/al_pay.h"

#include <memory>
#include <optional>
#include <string>

#include "bridge/js_string.h"
#include "bridge/page_call.h"
#include "clients/alipay_library.h"
#include "payments/alipay/order.h"
#include "payments/alipay/rsa_data_signer.h"
#include "platform/system_log.h"
#include "shell/deployment_settings.h"

namespace alipay {
namespace {

constexpr const char* kReturnScheme = "alisdk";
constexpr std::size_t kArgumentCount = 4;

// A text or a number as its "%@" text; anything else (missing, null, boolean, list, object)
// would put a made-up value into a signed order, so it is refused.
std::optional<std::string> orderText(const platform::Json& argument) {
  if (!argument.is_string() && !argument.is_number()) return std::nullopt;
  return bridge::textForm(argument);
}

}  // namespace

void ALPay::pay(const bridge::PluginCommand& command) {
  std::string values[kArgumentCount];
  // The loop stops at the first refused argument, so the log names only that one; indexes count
  // from zero, so a bad notify URL is "argument 2".
  for (std::size_t i = 0; i < kArgumentCount; ++i) {
    auto text = orderText(command.argumentAt(i));
    if (!text) {
      platform::log(
          "ALPay pay needs four texts or numbers (order number, amount, notify URL, "
          "description); argument " +
          std::to_string(i) + " is " + command.argumentAt(i).type_name() + "; nothing was paid");
      return;
    }
    values[i] = *text;
  }
  const std::string& tradeNO = values[0];
  const std::string& amount = values[1];
  const std::string& notifyURL = values[2];
  const std::string& productDescription = values[3];
  platform::log("ALPay tradeNO = " + tradeNO);
  platform::log("ALPay amount = " + amount);
  platform::log("ALPay notifyURL = " + notifyURL);
  platform::log("ALPay productDescription = " + productDescription);

  const auto& settings = shell::deploymentSettings();
  Order order;
  order.setPartner(settings.alipayPartnerId);
  order.setSeller(settings.alipaySellerAccount);
  order.setTradeNO(tradeNO);
  order.setProductName("iosKestrane支付");
  order.setProductDescription(productDescription);
  order.setAmount(amount);
  order.setNotifyURL(notifyURL);
  order.setService("mobile.securitypay.pay");
  order.setPaymentType("1");
  order.setInputCharset("utf-8");
  order.setItBPay("30m");

  std::string orderDescription = order.description();
  platform::log("order string = " + orderDescription);

  // A new signer is made for each pay; a failed signing shows only as an empty optional.
  auto signer = rsaSignerWithPrivateKey(settings.alipayPrivateKey);
  std::optional<std::string> signedString = signer->signString(orderDescription);
  // The page hears nothing of a failed signing; the signer has logged why.
  if (!signedString) return;

  // With order text D and signature S this gives D&sign="S"&sign_type="RSA"; the type is fixed
  // here and not taken from the signer.
  std::string orderString = bridge::fillFormat("%@&sign=\"%@\"&sign_type=\"%@\"",
                                               {orderDescription, *signedString, "RSA"});
  platform::log("orderString = " + orderString);

  // The library keeps the callback until the payment ends, and the callback keeps the plug-in.
  auto self = std::static_pointer_cast<ALPay>(shared_from_this());
  clients::AlipayLibrary::shared().payOrderString(
      orderString, kReturnScheme,
      [self](const platform::Json& result) { self->alipayResultCallback(result); });
}

void ALPay::alipayResultCallback(const platform::Json& result) {
  // "(null)" stays when the result is not an object or has no resultStatus, so the page still gets
  // a callback.
  std::string status = "(null)";
  if (result.is_object()) {
    auto entry = result.find("resultStatus");
    if (entry != result.end()) status = bridge::textForm(*entry);
  }
  platform::log("ALPay resultStatus = " + status);
  // The status is escaped so that it stays inside the single-quoted script text.
  bridge::callPage(webView(), bridge::fillFormat("window.Payment.callback('ALPay', '%@');",
                                                 {bridge::escapeJsString(status)}));
}

}  // namespace alipay
