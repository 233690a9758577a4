/*
 * Extends the hybrid container's web view controller. The background turns black after each load,
 * navigations carrying a share trigger open the share sheet, and the share result goes back to the
 * page as 1 or 0.
 */
#include "shell/main_view_controller.h"

#include "bridge/page_call.h"
#include "platform/system_log.h"
#include "shell/share_sheet_setup.h"
#include "shell/share_trigger.h"

namespace shell {

void MainViewController::webViewDidFinishLoad(platform::WebView& webView) {
  webView.setBackgroundColor(platform::Color::black());
  HybridViewController::webViewDidFinishLoad(webView);
}

bool MainViewController::shouldStartLoadWithRequest(platform::WebView& webView,
                                                    const platform::UrlRequest& request,
                                                    platform::NavigationType type) {
  // A trigger needs at least two fields, content and link; a third names the image, otherwise
  // kDefaultShareImage is used. With fewer fields only the tail is logged.
  if (auto trigger = findShareTrigger(request.url)) {
    platform::log("hash:" + trigger->tail);
    if (trigger->fields.size() >= 2) {
      auto content = decodeShareContent(trigger->fields[0]);
      const std::string& link = trigger->fields[1];
      std::string image = trigger->fields.size() >= 3 ? trigger->fields[2] : kDefaultShareImage;
      platform::log("content:" + content.value_or("(null)"));
      platform::log("link:" + link);
      platform::log("img:" + image);
      // The cast needs this controller owned by a shared_ptr. The sheet gets only a weak reference
      // to it.
      auto self = std::static_pointer_cast<MainViewController>(shared_from_this());
      openShareSheetWithImageUrl(content, link, image, std::weak_ptr<clients::ShareDelegate>(self));
    }
  }
  // The base class still decides on every navigation, whether or not it carried a trigger.
  return HybridViewController::shouldStartLoadWithRequest(webView, request, type);
}

void MainViewController::onShareFinished(const clients::ShareResponse& response) {
  if (response.responseCode == clients::kShareSucceeded) {
    platform::log("分享成功");
    bridge::callPage(webView(), "window.UMShare.callback(1);");
  } else {
    platform::log("分享失败");
    bridge::callPage(webView(), "window.UMShare.callback(0);");
  }
}

}  // namespace shell
