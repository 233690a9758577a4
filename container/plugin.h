// The base of every plug-in: the main web view and the container's plug-in host. The
// container makes one instance per class on first use and keeps it for the process's life.
#pragma once

#include <memory>
#include <string>

namespace platform {
class WebView;
}

namespace container {

class PluginHost;

class Plugin : public std::enable_shared_from_this<Plugin> {
 public:
  virtual ~Plugin() = default;

  platform::WebView& webView() const { return *webView_; }
  PluginHost& pluginHost() const { return *host_; }
  const std::string& className() const { return className_; }

  // The application was opened with a URL (the container's open-URL notification).
  virtual void handleOpenUrl(const std::string& /*url*/) {}

  // Called once by the container right after creation.
  void attach(const std::string& className, platform::WebView& webView, PluginHost& host) {
    className_ = className;
    webView_ = &webView;
    host_ = &host;
  }

 private:
  std::string className_;
  platform::WebView* webView_ = nullptr;
  PluginHost* host_ = nullptr;
};

}  // namespace container
