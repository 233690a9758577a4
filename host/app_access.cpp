/*
 * Reaches the running application's delegate and main web view for host commands, and registers
 * the classes of the shell, both payment libraries, plug-ins and push so they can be made by name.
 */
#include "host/app_access.h"

#include "payments/alipay/register_classes.h"
#include "payments/wechat/register_classes.h"
#include "platform/application.h"
#include "plugins/register_classes.h"
#include "push/register_classes.h"
#include "shell/main.h"

namespace host {

shell::AppDelegate* appDelegate() {
  return dynamic_cast<shell::AppDelegate*>(platform::Application::shared().delegate());
}

platform::WebView* mainWebView() {
  auto* delegate = appDelegate();
  // Yields null both before a delegate exists and while it has no view controller.
  if (delegate == nullptr || !delegate->viewController()) return nullptr;
  return &delegate->viewController()->webView();
}

void registerApplicationClasses() {
  shell::registerClasses();
  wechat::registerClasses();
  alipay::registerClasses();
  plugins::registerClasses();
  push::registerClasses();
}

}  // namespace host
