// The system's main web view controller: a black web view after every finished load, the
// share trigger in page URLs, and the page call that tells how a triggered share ended.
#pragma once

#include "clients/share_library.h"
#include "container/hybrid_view_controller.h"

namespace shell {

class MainViewController : public container::HybridViewController,
                           public clients::ShareResultReceiver {
 public:
  void webViewDidFinishLoad(platform::WebView& webView) override;
  bool shouldStartLoadWithRequest(platform::WebView& webView, const platform::UrlRequest& request,
                                  platform::NavigationType type) override;
  void onShareFinished(const clients::ShareResponse& response) override;
};

}  // namespace shell
