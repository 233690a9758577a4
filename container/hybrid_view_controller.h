// The container's main web view controller: owns the main web view, loads the start page
// named by the configuration when it is first shown, runs the page's commands through the
// page bridge, and looks plug-ins up by service name.
//
// Its load decision allows the bundle's own pages (file URLs below "www") and refuses every
// other URL; a URL that does not load, refused or failed, is traced as a "page error" that says
// whether the page shown before stays. Plug-ins hear of open-URL notifications, and so does the
// page's own window.handleOpenURL when it has one.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "container/container_config.h"
#include "container/plugin.h"
#include "platform/notification_center.h"
#include "platform/view_controller.h"
#include "platform/web_view.h"

namespace container {

class PageBridge;
class PluginHost;

class HybridViewController : public platform::ViewController, public platform::WebViewDelegate {
 public:
  HybridViewController();
  ~HybridViewController() override;

  platform::WebView& webView() { return *webView_; }
  const ContainerConfig& config() const { return config_; }
  PluginHost& pluginHost();
  // Whether the page shown now still waits for an answer to this callback id.
  bool pageAwaits(const std::string& callbackId);

  // The plug-in mapped to the service name (matched without regard to case), made on first
  // use and kept; none when the configuration maps no class, or the class is unknown.
  std::shared_ptr<Plugin> pluginForService(const std::string& serviceName);

  void viewDidLoad() override;

  bool shouldStartLoadWithRequest(platform::WebView& webView, const platform::UrlRequest& request,
                                  platform::NavigationType type) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void didFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

 private:
  void handleOpenUrl(const std::string& url);
  // A "page error" line for a URL that did not load: what happened, then whether the page shown
  // before stays.
  void traceUnloaded(const std::string& what, const std::string& url);

  std::unique_ptr<platform::WebView> webView_;
  ContainerConfig config_;
  std::unique_ptr<PageBridge> bridge_;
  std::map<std::string, std::shared_ptr<Plugin>> plugins_;  // by class name
  std::set<std::string> missingClassesLogged_;
  platform::NotificationCenter::ObserverId openUrlObserver_ = 0;
  std::string requestedUrl_;  // the latest URL allowed to load
};

}  // namespace container
