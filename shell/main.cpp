/*
 * registerClasses makes AppDelegate with make_shared, as its shared_from_this needs; main passes
 * only the class name to the platform.
 */
#include "shell/main.h"

#include <memory>

#include "platform/application.h"
#include "shell/app_delegate.h"

namespace shell {

void registerClasses() {
  platform::Application::registerDelegateClass("AppDelegate",
                                               [] { return std::make_shared<AppDelegate>(); });
}

int main(int argc, char** argv) {
  return platform::applicationMain(argc, argv, nullptr, "AppDelegate");
}

}  // namespace shell
