// The running application's objects, as the host's commands reach them.
#pragma once

#include "platform/web_view.h"
#include "shell/app_delegate.h"

namespace host {

// The application delegate, or none before launch.
shell::AppDelegate* appDelegate();
// The main web view, or none before launch.
platform::WebView* mainWebView();
// Adds every class the application makes by name (delegate, plug-ins, delegate extension).
void registerApplicationClasses();

}  // namespace host
