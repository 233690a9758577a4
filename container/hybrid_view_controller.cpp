/*
 * Shows the bundle's web pages. The controller owns the web view, the configuration and the page
 * bridge, and the bridge reaches plug-ins through pluginForService, which creates each configured
 * plug-in class on first use and keeps it. Navigation is allowed only to about:blank and to files
 * inside the bundle's www folder, and load failures are traced with the last accepted URL.
 * Open-URL notifications go to every plug-in created so far and then to the page's
 * window.handleOpenURL, if the page defines one.
 */
#include "container/hybrid_view_controller.h"

#include "bridge/js_string.h"
#include "bridge/page_call.h"
#include "container/notifications.h"
#include "container/page_bridge.h"
#include "container/plugin_registry.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "platform/url.h"

namespace container {
namespace {
std::filesystem::path wwwFolder() {
  return platform::bundleFolder() / "www";
}

}  // namespace

HybridViewController::HybridViewController()
    : webView_(std::make_unique<platform::WebView>()),
      config_(loadContainerConfig(platform::bundleFolder())) {
  // The bridge's lookups call back into this controller, so they see the configuration loaded
  // above and the plug-ins cached here.
  bridge_ = std::make_unique<PageBridge>(
      *webView_, [this](const std::string& service) { return pluginForService(service); },
      [this](const std::string& service) { return config_.classForService(service); });
  webView_->setDelegate(this);
  webView_->setDocumentStartScript(PageBridge::pageScript());
  // The observer captures this, so the destructor must remove it before the controller goes away.
  openUrlObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kPluginHandleOpenUrlNotification, [this](const platform::Notification& notification) {
        if (const auto* url = std::any_cast<std::string>(&notification.object)) handleOpenUrl(*url);
      });
  platform::trace("app", "main view controller created");
}

HybridViewController::~HybridViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(openUrlObserver_);
  webView_->setDelegate(nullptr);
}

PluginHost& HybridViewController::pluginHost() {
  return *bridge_;
}

bool HybridViewController::pageAwaits(const std::string& callbackId) {
  return bridge_->pageAwaits(callbackId);
}

std::shared_ptr<Plugin> HybridViewController::pluginForService(const std::string& serviceName) {
  auto className = config_.classForService(serviceName);
  if (!className) return nullptr;
  // Plug-ins are cached by class name, so two services mapped to the same class share one
  // instance.
  if (auto it = plugins_.find(*className); it != plugins_.end()) return it->second;
  const PluginClass* pluginClass = PluginRegistry::shared().find(*className);
  if (pluginClass == nullptr) {
    // Every lookup comes here again (the push extension's at each activation): say it once.
    if (missingClassesLogged_.insert(*className).second) {
      platform::log(missingClassMessage(serviceName, *className));
    }
    return nullptr;
  }
  std::shared_ptr<Plugin> plugin = pluginClass->make();
  plugin->attach(*className, *webView_, *bridge_);
  plugins_.emplace(*className, plugin);
  return plugin;
}

void HybridViewController::viewDidLoad() {
  auto startPage = wwwFolder() / config_.startPage;
  webView_->loadRequest(platform::UrlRequest{platform::fileUrlOf(startPage)});
}

bool HybridViewController::shouldStartLoadWithRequest(platform::WebView&,
                                                      const platform::UrlRequest& request,
                                                      platform::NavigationType) {
  auto path = platform::filePathOfUrl(request.url);
  // A URL that is neither about:blank nor a file path resolving inside www, such as an http page,
  // is refused.
  if (request.url == "about:blank" || (path && platform::resolvedInside(wwwFolder(), *path))) {
    // Only accepted requests are remembered; didFailLoadWithError names this URL in its trace.
    requestedUrl_ = request.url;
    return true;
  }
  platform::log("Navigation refused: " + request.url);
  traceUnloaded("navigation refused, not a page of the bundle", request.url);
  return false;
}

void HybridViewController::webViewDidStartLoad(platform::WebView&) {}

void HybridViewController::webViewDidFinishLoad(platform::WebView& webView) {
  platform::trace("app", "page loaded " + webView.url());
}

void HybridViewController::didFailLoadWithError(platform::WebView&, const platform::Error& error) {
  platform::log("Page load failed: " + error.localizedDescription);
  if (error.code == platform::kErrorPageNotFound) {
    traceUnloaded("page not found in the bundle", requestedUrl_);
  } else if (error.code == platform::kErrorUnsupportedUrl) {
    traceUnloaded("not shown, this web view shows only the bundle's pages", requestedUrl_);
  } else {
    traceUnloaded("page load failed (" + error.localizedDescription + ")", requestedUrl_);
  }
}

void HybridViewController::traceUnloaded(const std::string& what, const std::string& url) {
  platform::trace(
      "page error",
      what + (bridge::hasPage(*webView_) ? "; the page stays: " : "; no page is loaded: ") + url);
}

void HybridViewController::handleOpenUrl(const std::string& url) {
  // Plug-ins that no lookup has created yet do not hear the URL.
  for (auto& [name, plugin] : plugins_) plugin->handleOpenUrl(url);
  // The URL is passed as a quoted JavaScript string, and the typeof check leaves pages without
  // handleOpenURL untouched.
  bridge::callPage(*webView_,
                   "if (typeof window.handleOpenURL === 'function') window.handleOpenURL(" +
                       bridge::jsStringLiteral(url) + ");");
}

}  // namespace container
