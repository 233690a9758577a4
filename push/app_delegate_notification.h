// The push extension of the application delegate: its start step observes the end of launch to
// keep the notification that launched the application; it joins the platform's push callbacks
// to the push plug-in; every activation clears the icon badge, hands a kept notification to the
// plug-in and routes its alert to the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/notification_center.h"
#include "push/push_plugin.h"
#include "shell/app_delegate_extension.h"

namespace push {

// The one service name under which the extension looks the plug-in up.
inline constexpr const char* kPushPluginService = "PushPlugin";

class AppDelegateNotification : public shell::AppDelegateExtension {
 public:
  // Runs when the delegate is created, before its own initialiser.
  void start(shell::AppDelegate& delegate) override;
  void applicationDidBecomeActive(shell::AppDelegate& delegate,
                                  platform::Application& application) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(
      shell::AppDelegate& delegate, platform::Application& application,
      const std::vector<std::uint8_t>& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(shell::AppDelegate& delegate,
                                                        platform::Application& application,
                                                        const platform::Error& error) override;
  void didReceiveRemoteNotification(shell::AppDelegate& delegate,
                                    platform::Application& application,
                                    const platform::Json& userInfo) override;

  // Keeps the remote notification of the launch options that the notification carries.
  void createNotificationChecker(const platform::Notification& notification);
  // The plug-in that the delegate's main web view controller has for the service; none before
  // launch or when the service maps to no push plug-in.
  static std::shared_ptr<PushPlugin> pluginForService(shell::AppDelegate& delegate,
                                                      const std::string& serviceName);

  // The notification waiting for the next activation.
  const std::optional<platform::Json>& launchNotification() const { return launchNotification_; }
  void setLaunchNotification(std::optional<platform::Json> notification) {
    launchNotification_ = std::move(notification);
  }

 private:
  std::optional<platform::Json> launchNotification_;
  // The observation is never removed; once this extension is gone it does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace push
