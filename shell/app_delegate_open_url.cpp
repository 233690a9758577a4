// Outside return URLs: routing to the container and the outside libraries, and WeChat's
// payment response to the page.
#include <string>

#include "bridge/page_call.h"
#include "clients/alipay_library.h"
#include "clients/share_library.h"
#include "clients/wechat_library.h"
#include "container/notifications.h"
#include "platform/notification_center.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "shell/app_delegate.h"

namespace shell {

// With no URL, nothing is notified and NO is returned. Otherwise the container hears first, then
// the Alipay, WeChat and share libraries each get the same URL in that order, and YES is returned
// whichever of them uses it.
bool AppDelegate::openUrl(platform::Application&, const std::optional<std::string>& url,
                          const std::optional<std::string>&, const platform::Json&) {
  if (!url) return false;
  platform::NotificationCenter::defaultCenter().post(
      platform::Notification{container::kPluginHandleOpenUrlNotification, *url, std::nullopt});
  platform::log("url = " + *url);
  platform::trace("shell", "return URL to the Alipay library");
  clients::AlipayLibrary::shared().processReturnUrl(*url, &AppDelegate::alipayFallbackCallback);
  platform::trace("shell", "return URL to the WeChat library");
  // Passing this lets the WeChat library report back through onWeChatResponse.
  clients::WeChatLibrary::shared().handleReturnUrl(*url, this);
  platform::trace("shell", "return URL to the share library");
  clients::ShareLibrary::shared().handleReturnUrl(*url);
  return true;
}

// Only payment responses reach the page, and only when a view controller exists. The code is
// passed as text, so code -2 gives window.Payment.callback('WXPay', '-2');. An absent errorText is
// logged as (null).
void AppDelegate::onWeChatResponse(const clients::WeChatResponse& response) {
  platform::log("WeChat response from " + response.url);
  if (response.kind != clients::WeChatResponse::Kind::payment) return;
  if (response.errorCode == 0) {
    platform::log("WeChat payment succeeded, code " + std::to_string(response.errorCode));
  } else {
    platform::log("WeChat payment failed, code " + std::to_string(response.errorCode) + ", " +
                  response.errorText.value_or("(null)"));
  }
  if (!viewController_) return;
  bridge::callPage(viewController_->webView(), "window.Payment.callback('WXPay', '" +
                                                   std::to_string(response.errorCode) + "');");
}

void AppDelegate::alipayFallbackCallback(const platform::Json&) {}

}  // namespace shell
