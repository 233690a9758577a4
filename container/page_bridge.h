// The page bridge: page to native commands, native to page results.
//
// The page calls hybrid.exec(success, error, service, action, args). The bridge gives the
// call a callback id, and runs the action on a later pass of the main run loop (never inside
// the page's own call). A result travels back as hybrid.__deliver(id, status, message):
// status 1 calls the success callback, any other the error callback, each at most once.
// A command for an unmapped service, a service mapped to a class the application does not have,
// an unknown action or with malformed arguments is answered on the error callback with a plain
// message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/plugin_command.h"
#include "container/plugin_host.h"

namespace platform {
class WebView;
}

namespace container {

class Plugin;

class PageBridge : public PluginHost {
 public:
  using PluginLookup = std::function<std::shared_ptr<Plugin>(const std::string& service)>;
  // The class the configuration maps a service to, if any.
  using ClassLookup = std::function<std::optional<std::string>(const std::string& service)>;

  PageBridge(platform::WebView& webView, PluginLookup lookup, ClassLookup classForService);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The script the web view runs before each page's own scripts.
  static const char* pageScript();

  void sendResult(const bridge::PluginResult& result, const std::string& callbackId) override;
  void runOnBackgroundQueue(std::function<void()> work) override;

  // Whether the page shown now still waits for an answer to this id: false once it was
  // answered, or when the page that asked has gone.
  bool pageAwaits(const std::string& callbackId);

 private:
  std::string receive(const std::string& message);
  void run(const bridge::PluginCommand& command);
  void deliver(const bridge::PluginResult& result, const std::string& callbackId);
  // Why a result to this id would reach no callback of the page, or none when it would.
  std::optional<std::string> whyUnheard(const std::string& idLiteral, int status);
  // The page's own word: "callback", "no function" or "no entry".
  std::string reachOf(const std::string& idLiteral, int status);

  platform::WebView& webView_;
  PluginLookup lookup_;
  ClassLookup classForService_;
  std::uint64_t nextCallback_ = 1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace container
