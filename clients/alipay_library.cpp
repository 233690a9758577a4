/*
 * Runs one payment at a time for the shared library instance. payOrderString checks the order
 * string's shape and records it. It then either answers a refusal at once or parks the callback in
 * pending_. processReturnUrl and finishPayment both end through complete, which clears pending_
 * before calling back. Return URLs with host safepay become a flat map of their decoded query
 * entries.
 */
#include "clients/alipay_library.h"

#include "platform/application.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "platform/url.h"
#include "platform/utf8.h"

namespace clients {
namespace {
constexpr const char* kRefusedStatus = "4000";

// Only a shape check: the text must contain &sign=" and &sign_type="RSA"; no signature is
// verified.
bool acceptable(const std::string& orderString) {
  return !orderString.empty() && orderString.find("&sign=\"") != std::string::npos &&
         orderString.find("&sign_type=\"RSA\"") != std::string::npos;
}

platform::Json resultOfQuery(const std::string& query) {
  platform::Json result = platform::Json::object();
  for (auto& [key, value] : platform::queryItems(query)) {
    // A value whose percent-decoding fails is kept as sent, and a later duplicate key overwrites
    // an earlier one.
    result[key] = platform::percentDecodeUtf8(value).value_or(value);
  }
  return result;
}
}  // namespace

AlipayLibrary& AlipayLibrary::shared() {
  return platform::Process::current().shared<AlipayLibrary>();
}

void AlipayLibrary::payOrderString(const std::string& orderString, const std::string& scheme,
                                   AlipayResultCallback callback) {
  ++payCount_;
  lastOrder_ = orderString;
  lastScheme_ = scheme;
  platform::trace("alipay", "payOrderString scheme " + scheme + " order " + orderString);
  if (!acceptable(orderString)) {
    platform::trace("alipay", "order string refused");
    if (callback) callback({{"resultStatus", kRefusedStatus}, {"memo", "invalid order string"}});
    return;
  }
  Payment payment{scheme, std::move(callback), false};
  payment.inAlipayApp = platform::Application::shared().openUrl("alipay://alipayclient/?pay");
  platform::trace("alipay", payment.inAlipayApp ? "payment handed to the Alipay application"
                                                : "payment shown in the library's own screens");
  // Assigning pending_ drops any payment still waiting without running its callback.
  pending_ = std::move(payment);
}

void AlipayLibrary::processReturnUrl(const std::string& url, const AlipayResultCallback& fallback) {
  auto parts = platform::parseUrl(url);
  if (!parts || parts->host != "safepay") return;
  platform::Json result = resultOfQuery(parts->query);
  if (pending_) {
    platform::trace("alipay", "return URL completes the waiting payment");
    complete(result);
  } else {
    platform::trace("alipay", "return URL with no payment waiting");
    if (fallback) fallback(result);
  }
}

bool AlipayLibrary::finishPayment(const std::string& resultStatus) {
  // False tells the caller that no payment was waiting, so no callback ran.
  if (!pending_) return false;
  platform::trace("alipay", "payment ends in the library's screens with " + resultStatus);
  complete({{"resultStatus", resultStatus}});
  return true;
}

void AlipayLibrary::complete(const platform::Json& result) {
  // The payment is forgotten before its callback runs, so the callback can start another.
  AlipayResultCallback callback = std::move(pending_->callback);
  pending_.reset();
  if (callback) callback(result);
}

}  // namespace clients
