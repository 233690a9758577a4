// The push extension of the application delegate.
#include "push/app_delegate_notification.h"

#include "bridge/page_call.h"
#include "platform/application.h"
#include "platform/process.h"
#include "push/alert_routing.h"
#include "shell/app_delegate.h"

namespace push {

void AppDelegateNotification::start(shell::AppDelegate&) {
  // A weak copy, not alive_ itself, so the observer does not keep the token alive.
  std::weak_ptr<int> alive = alive_;
  platform::NotificationCenter::defaultCenter().addObserver(
      platform::kDidFinishLaunchingNotification,
      [this, alive](const platform::Notification& notification) {
        if (alive.lock()) createNotificationChecker(notification);
      });
}

void AppDelegateNotification::createNotificationChecker(
    const platform::Notification& notification) {
  // A notification without user info leaves any kept notification untouched.
  if (!notification.userInfo) return;
  const platform::Json& options = *notification.userInfo;
  // Otherwise the kept notification is cleared first, so launch options without a dictionary under
  // the key leave none kept.
  launchNotification_.reset();
  if (!options.is_object()) return;
  auto it = options.find(platform::kLaunchOptionsRemoteNotificationKey);
  // Only a dictionary is a notification; anything else under the key counts as none.
  if (it != options.end() && it->is_object()) launchNotification_ = *it;
}

std::shared_ptr<PushPlugin> AppDelegateNotification::pluginForService(
    shell::AppDelegate& delegate, const std::string& serviceName) {
  const auto& controller = delegate.viewController();
  if (!controller) return nullptr;
  return std::dynamic_pointer_cast<PushPlugin>(controller->pluginForService(serviceName));
}

void AppDelegateNotification::didRegisterForRemoteNotificationsWithDeviceToken(
    shell::AppDelegate& delegate, platform::Application&,
    const std::vector<std::uint8_t>& deviceToken) {
  if (auto plugin = pluginForService(delegate, kPushPluginService)) {
    plugin->didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
  }
}

void AppDelegateNotification::didFailToRegisterForRemoteNotificationsWithError(
    shell::AppDelegate& delegate, platform::Application&, const platform::Error& error) {
  if (auto plugin = pluginForService(delegate, kPushPluginService)) {
    plugin->didFailToRegisterForRemoteNotificationsWithError(error);
  }
}

void AppDelegateNotification::didReceiveRemoteNotification(shell::AppDelegate& delegate,
                                                           platform::Application& application,
                                                           const platform::Json& userInfo) {
  // Outside the active state the notification is only kept; the next activation hands it on and
  // routes it, replacing any notification kept earlier.
  if (application.applicationState() != platform::ApplicationState::Active) {
    launchNotification_ = userInfo;
    return;
  }
  // In the active state no routing call is made; only the plug-in is told, and with no plug-in the
  // notification is dropped.
  if (auto plugin = pluginForService(delegate, kPushPluginService)) {
    plugin->setNotificationMessage(userInfo);
    plugin->setIsInline(true);
    plugin->notificationReceived();
  }
}

void AppDelegateNotification::applicationDidBecomeActive(shell::AppDelegate& delegate,
                                                         platform::Application& application) {
  application.setApplicationIconBadgeNumber(0);
  if (!launchNotification_) return;
  // Looked up once and reused for the hand-over, the deferred report and the routing.
  auto plugin = pluginForService(delegate, kPushPluginService);
  if (plugin) plugin->setNotificationMessage(launchNotification_);
  // Cleared whether or not a plug-in took it, so a kept notification is handled at most once.
  launchNotification_.reset();
  if (plugin) {
    // Runs after this callback returns, so the routing call reaches the page first.
    platform::runOnMainThread([plugin] { plugin->notificationReceived(); });
  }
  // Routing reads the plug-in's stored message, so without a plug-in the script is empty even
  // though a notification was kept.
  std::string script = alertRoutingScript(plugin ? plugin->notificationMessage() : std::nullopt);
  // The last argument explains an empty script: with a plug-in it means no match, without one that
  // the notification was dropped.
  if (const auto& controller = delegate.viewController()) {
    bridge::callPage(controller->webView(), script,
                     plugin ? "the alert matches neither routing text"
                            : "no push plug-in to hand the notification to; it is dropped");
  }
}

}  // namespace push
