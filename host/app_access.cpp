#include "host/app_access.h"

#include "platform/application.h"
#include "shell/main.h"

namespace host {

shell::AppDelegate* appDelegate() {
  return dynamic_cast<shell::AppDelegate*>(platform::Application::shared().delegate());
}

platform::WebView* mainWebView() {
  auto* delegate = appDelegate();
  if (delegate == nullptr || !delegate->viewController()) return nullptr;
  return &delegate->viewController()->webView();
}

void registerApplicationClasses() { shell::registerClasses(); }

}  // namespace host
