/*
 * Remembers the application id registered last. It uses that id both to build the pay request URL
 * handed to WeChat and to recognise WeChat's return URLs, whose scheme must be the id lower-cased.
 * sendPayRequest counts and records every request before checking it, so refused ones are visible
 * too. handleReturnUrl turns a matching URL into a WeChatResponse and hands it to the receiver
 * before returning.
 */
#include "clients/wechat_library.h"

#include <charconv>

#include "platform/application.h"
#include "platform/ascii.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "platform/url.h"

namespace clients {
namespace {

// Accepts only a whole signed decimal within 32-bit range: "-2" gives -2, while "12a", "" and
// "3000000000" give nothing.
std::optional<std::int32_t> int32Of(const std::string& text) {
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Why a request is refused, or none.
std::optional<std::string> refusalOf(const WeChatPayRequest& request) {
  // Fields are checked in this order and only the first empty one is reported; the open id and the
  // timestamp are not checked.
  if (request.package.empty()) return "empty package";
  if (request.partnerId.empty()) return "empty partner id";
  if (request.prepayId.empty()) return "empty prepay id";
  if (request.sign.empty()) return "empty sign";
  if (request.nonce.empty()) return "empty nonce";
  return std::nullopt;
}

}  // namespace

WeChatLibrary& WeChatLibrary::shared() {
  return platform::Process::current().shared<WeChatLibrary>();
}

bool WeChatLibrary::registerAppId(const std::string& appId, const std::string& description) {
  appId_ = appId;
  platform::trace("wechat", "registerAppId " + appId + " (" + description + ")");
  return true;
}

bool WeChatLibrary::sendPayRequest(const WeChatPayRequest& request) {
  ++payRequests_;
  lastRequest_ = request;
  if (!appId_) {
    platform::trace("wechat", "pay request refused: no application id registered");
    return false;
  }
  if (auto refusal = refusalOf(request)) {
    platform::trace("wechat", "pay request refused: " + *refusal);
    return false;
  }
  std::string url = "weixin://app/" + platform::percentEncode(*appId_) +
                    "/pay/?partnerid=" + platform::percentEncode(request.partnerId) +
                    "&prepayid=" + platform::percentEncode(request.prepayId) +
                    "&noncestr=" + platform::percentEncode(request.nonce) +
                    "&timestamp=" + std::to_string(request.timestamp) +
                    "&package=" + platform::percentEncode(request.package) +
                    "&sign=" + platform::percentEncode(request.sign);
  bool opened = platform::Application::shared().openUrl(url);
  platform::trace("wechat", opened ? "pay request handed to WeChat"
                                   : "pay request refused: WeChat cannot be opened");
  return opened;
}

bool WeChatLibrary::handleReturnUrl(const std::string& url, WeChatResponseReceiver* receiver) {
  if (!appId_) return false;
  auto parts = platform::parseUrl(url);
  if (!parts || parts->scheme != platform::lowercaseAscii(*appId_)) return false;

  WeChatResponse response;
  response.url = url;
  // Only host "pay" with an empty or "/" path and a parsable ret makes a payment response;
  // "<id>://pay/?ret=x" stays a response of another kind, and a missing notifyStr leaves errorText
  // empty.
  if (parts->host == "pay" && (parts->path.empty() || parts->path == "/")) {
    auto ret = platform::queryValue(parts->query, "ret");
    auto code = ret ? int32Of(*ret) : std::nullopt;
    if (code) {
      response.kind = WeChatResponse::Kind::payment;
      response.errorCode = *code;
      response.errorText = platform::queryValue(parts->query, "notifyStr");
    }
  }
  platform::trace("wechat", response.kind == WeChatResponse::Kind::payment
                                ? "payment response " + std::to_string(response.errorCode)
                                : "response of another kind");
  if (receiver) receiver->onWeChatResponse(response);
  // Any URL under the registered scheme is claimed, even when no receiver is given.
  return true;
}

}  // namespace clients
