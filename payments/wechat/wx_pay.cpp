/*
 * Carries a page's pay action through the whole payment. It validates the four arguments, converts
 * the yuan amount to fen, signs and posts a unified order built from the deployment settings, and
 * scans the answer for a prepay id. When an id is found, sendPay signs a client pay request and
 * hands it to the WeChat library. Every path past validation answers the page with status ok and
 * the answer text, whether or not a pay request was sent. UUIDs for nonces come from a per-process
 * source that tests can replace.
 */
#include "payments/wechat/wx_pay.h"

#include <chrono>
#include <optional>

#include "bridge/page_call.h"
#include "bridge/plugin_result.h"
#include "clients/wechat_library.h"
#include "container/plugin_host.h"
#include "payments/wechat/client_pay_request.h"
#include "payments/wechat/md5_string.h"
#include "payments/wechat/prepay_id.h"
#include "payments/wechat/total_fee.h"
#include "payments/wechat/unified_order.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/system_log.h"
#include "platform/utf8.h"
#include "platform/uuid.h"
#include "shell/deployment_settings.h"

namespace wechat {
namespace {

// The description passed with the app id each time it is registered.
constexpr const char* kRegistrationDescription = "demo 2.0";
constexpr const char* kPackage = "Sign=WXPay";

// Holds the replaceable UUID source as one slot per process, reached through
// Process::current().shared.
struct UuidSourceSlot {
  UuidSource source;
};

// Numbers pass, and texts pass only when valid UTF-8. Anything else, such as null, a boolean, an
// object or an array, fails.
bool usableArgument(const platform::Json& value) {
  if (value.is_number()) return true;
  return value.is_string() && platform::isValidUtf8(value.get_ref<const std::string&>());
}

}  // namespace

void setUuidSourceForTesting(UuidSource source) {
  platform::Process::current().shared<UuidSourceSlot>().source = std::move(source);
}

// An empty source falls back to the platform's UUID.
std::string WXPay::uuidString() {
  const auto& source = platform::Process::current().shared<UuidSourceSlot>().source;
  return source ? source() : platform::uuidString();
}

// Runs at the start of both pay and sendPay, so each path registers before talking to the WeChat
// library.
void WXPay::register_appid() {
  clients::WeChatLibrary::shared().registerAppId(shell::deploymentSettings().weChatAppId,
                                                 kRegistrationDescription);
}

void WXPay::pay(const bridge::PluginCommand& command) {
  register_appid();
  const auto& orderNumber = command.argumentAt(0);
  const auto& amount = command.argumentAt(1);
  const auto& notifyUrl = command.argumentAt(2);
  const auto& description = command.argumentAt(3);
  using bridge::textForm;
  // The arguments are logged before they are validated, so a rejected call still leaves its inputs
  // in the log.
  platform::log("WXPay order number: " + textForm(orderNumber));
  platform::log("WXPay amount: " + textForm(amount));
  platform::log("WXPay notify URL: " + textForm(notifyUrl));
  platform::log("WXPay goods description: " + textForm(description));
  // The first unusable argument ends the call with a single error answer.
  for (const auto* argument : {&orderNumber, &amount, &notifyUrl, &description}) {
    if (!usableArgument(*argument)) {
      pluginHost().sendResult(
          bridge::PluginResult::error(
              "pay needs the order number, the amount, the notification URL and the goods "
              "description, each a text or a number"),
          command.callbackId);
      return;
    }
  }

  // "12.5" gives 12.5 yuan and the fee "1250". A text with no leading number counts as 0, which
  // gives the fee "0".
  auto totalFee = totalFeeInFen(amountInYuan(amount));
  if (!totalFee) {
    pluginHost().sendResult(
        bridge::PluginResult::error("pay needs an amount whose total in fen is a finite "
                                    "number"),
        command.callbackId);
    return;
  }

  const auto& settings = shell::deploymentSettings();
  // The nonce is the MD5 of a fresh UUID, so it differs on every call.
  UnifiedOrder order{settings.weChatAppId,
                     textForm(description),
                     settings.weChatPayMerchantId,
                     MD5String(uuidString()),
                     textForm(notifyUrl),
                     textForm(orderNumber),
                     *totalFee};
  // Only the digest leaves this function; the signature text, which holds the API key, is neither
  // sent nor logged.
  std::string sign = MD5String(unifiedOrderSignatureText(order, settings.weChatPayApiKey));

  platform::HttpRequest request;
  request.method = "POST";
  request.url = "https://" + settings.weChatPayHost + "/pay/unifiedorder";
  request.headers = {{"Content-Type", "text/xml"}};
  request.body = unifiedOrderXml(order, sign);
  auto response = platform::sendSynchronousRequest(request);

  // None when the body is not UTF-8: the page then receives no message.
  std::optional<std::string> answer = std::string();
  if (response) {
    answer = platform::isValidUtf8(response->body) ? std::optional(response->body) : std::nullopt;
  }
  const std::string answerForLog = answer.value_or("(null)");
  platform::log(response ? "WXPay unified order status " + std::to_string(response->status)
                         : std::string("WXPay unified order: no answer"));

  // These branches decide only what is logged and whether sendPay runs; none of them changes the
  // page's answer.
  if (!response || response->status < 200 || response->status > 299) {
    platform::log("WXPay unified order failed: status " +
                  (response ? std::to_string(response->status) : std::string("(none)")) +
                  ", answer " + answerForLog);
  } else if (!answer || answer->find("<prepay_id>") == std::string::npos) {
    platform::log("WXPay unified order without prepay id: " + answerForLog);
  } else if (auto prepayId = prepayIdOf(*answer)) {
    platform::log("WXPay prepay id: " + *prepayId);
    sendPay(*prepayId);
  } else {
    platform::log("WXPay unified order with an unreadable prepay id: " + answerForLog);
  }
  // Status ok even after a failed or refused order. The page must read the answer text itself.
  pluginHost().sendResult({bridge::kStatusOk, answer}, command.callbackId);
}

// The timestamp is the current Unix second cut to 32 bits unsigned. The app id goes into the
// openId field, and the nonce is fresh, separate from the order's.
void WXPay::sendPay(const std::string& prepayId) {
  register_appid();
  const auto& settings = shell::deploymentSettings();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  clients::WeChatPayRequest request;
  request.openId = settings.weChatAppId;
  request.partnerId = settings.weChatPayPartnerId;
  request.prepayId = prepayId;
  request.nonce = MD5String(uuidString());
  request.timestamp = static_cast<std::uint32_t>(seconds.count());
  request.package = kPackage;
  request.sign = MD5String(payRequestSignatureText(request, settings.weChatPayApiKey));

  bool accepted = clients::WeChatLibrary::shared().sendPayRequest(request);
  platform::log(accepted ? "WXPay pay request accepted by WeChat"
                         : "WXPay pay request refused by WeChat");
  // The log holds the computed sign but never the API key.
  platform::log("WXPay pay request: appid " + request.openId + ", partnerid " + request.partnerId +
                ", prepayid " + request.prepayId + ", noncestr " + request.nonce + ", timestamp " +
                std::to_string(request.timestamp) + ", package " + request.package + ", sign " +
                request.sign);
}

}  // namespace wechat
