// What an extension of the application delegate supplies: a start step that runs when the
// delegate is created, before the delegate's own initialiser, and the four callbacks that the
// delegate leaves to it. At most one extension is attached, before the delegate is created.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"

namespace platform {
class Application;
}

namespace shell {

class AppDelegate;

class AppDelegateExtension {
 public:
  virtual ~AppDelegateExtension() = default;
  virtual void start(AppDelegate& delegate) = 0;
  virtual void applicationDidBecomeActive(AppDelegate& delegate,
                                          platform::Application& application) = 0;
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(
      AppDelegate& delegate, platform::Application& application,
      const std::vector<std::uint8_t>& deviceToken) = 0;
  virtual void didFailToRegisterForRemoteNotificationsWithError(AppDelegate& delegate,
                                                                platform::Application& application,
                                                                const platform::Error& error) = 0;
  virtual void didReceiveRemoteNotification(AppDelegate& delegate,
                                            platform::Application& application,
                                            const platform::Json& userInfo) = 0;
};

using AppDelegateExtensionFactory = std::function<std::unique_ptr<AppDelegateExtension>()>;

}  // namespace shell
