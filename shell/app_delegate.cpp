/*
 * Sets up the process-wide side of the application and answers its delegate callbacks.
 * Construction builds the optional extension from the factory that attachExtension stored in a
 * process-shared slot and runs its start step; only then does init set the cookie policy and a
 * shared URL cache. At launch the window and main view controller are made, remote notification
 * types are requested, and the IM and share libraries are registered from the deployment settings
 * before the window is shown. Local notifications are re-posted to the notification center and
 * traced, and four system callbacks go to the extension when one exists.
 */
#include "shell/app_delegate.h"

#include "clients/share_library.h"
#include "container/notifications.h"
#include "platform/cookie_storage.h"
#include "platform/notification_center.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "platform/trace_text.h"
#include "platform/url_cache.h"
#include "shell/deployment_settings.h"
#include "shell/main_view_controller.h"

namespace shell {
namespace {
// 8 MiB in memory and 32 MiB on disk, that is 8388608 and 33554432 bytes.
constexpr std::uint64_t kCacheMemoryCapacity = 8 * 1024 * 1024;
constexpr std::uint64_t kCacheDiskCapacity = 32 * 1024 * 1024;
constexpr const char* kCacheDiskPath = "nsurlcache";

// Written by attachExtension and read by the constructor through the same
// Process::current().shared call. An empty factory means no extension.
struct ExtensionSlot {
  AppDelegateExtensionFactory factory;
};
}  // namespace

AppDelegate::AppDelegate() {
  // The factory may be empty or may return null; then no start step runs and every forwarding
  // callback below does nothing. The start step runs before init, so the extension sees the cookie
  // policy and URL cache as they were before this delegate set them.
  if (const auto& factory = platform::Process::current().shared<ExtensionSlot>().factory) {
    extension_ = factory();
    if (extension_) extension_->start(*this);
  }
  init();
}

AppDelegate::~AppDelegate() = default;

// Only delegates constructed after this call carry the extension; one already made keeps what it
// had.
void AppDelegate::attachExtension(AppDelegateExtensionFactory factory) {
  platform::Process::current().shared<ExtensionSlot>().factory = std::move(factory);
}

void AppDelegate::init() {
  platform::CookieStorage::shared().setCookieAcceptPolicy(platform::CookieAcceptPolicy::Always);
  platform::UrlCache::setShared(std::make_shared<platform::UrlCache>(
      kCacheMemoryCapacity, kCacheDiskCapacity, kCacheDiskPath));
}

bool AppDelegate::didFinishLaunchingWithOptions(platform::Application& application,
                                                const platform::Json& launchOptions) {
  const auto& settings = deploymentSettings();
  window_ = std::make_shared<platform::Window>(platform::Screen::main().bounds());
  window_->setAutoresizesSubviews(true);
  viewController_ = std::make_shared<MainViewController>();
  application.registerForRemoteNotificationTypes(
      platform::kNotificationBadge | platform::kNotificationSound | platform::kNotificationAlert);
  auto& im = clients::ImLibrary::shared();
  im.registerImApp(settings.imAppKey, settings.imPushCertificateName);
  im.enableBackgroundReceive();
  im.forwardLaunchOptions(application, launchOptions);
  // Called here rather than in the constructor, because shared_from_this needs the delegate
  // already owned by a shared_ptr, which main.cpp's make_shared provides.
  registerEaseMobDelegate();
  clients::ShareLibrary::shared().setShareAppKey(settings.shareAppKey);
  window_->setRootViewController(viewController_);
  window_->makeKeyAndVisible();
  return true;
}

void AppDelegate::registerEaseMobDelegate() {
  platform::log("registerEaseMobDelegate");
  // The delegate is removed before it is added, and it is handed over as a weak_ptr, which does
  // not keep it alive.
  unRegisterEaseMobDelegate();
  clients::ImLibrary::shared().addMessageDelegate(
      std::weak_ptr<clients::ImMessageReceiver>(shared_from_this()));
}

void AppDelegate::unRegisterEaseMobDelegate() {
  clients::ImLibrary::shared().removeMessageDelegate(this);
}

void AppDelegate::didReceiveLocalNotification(platform::Application&,
                                              const platform::LocalNotification& notification) {
  // post returns how many observers got the notification. The count only shapes the trace text:
  // for example, 3 gives "heard by 3 observers".
  std::size_t heard = platform::NotificationCenter::defaultCenter().post(
      platform::Notification{container::kLocalNotification, notification, std::nullopt});
  std::string alert = platform::quotedText(notification.alertBody);
  std::string outcome = heard == 0   ? "reaches nothing: nothing observes it"
                        : heard == 1 ? "heard by 1 observer"
                                     : "heard by " + std::to_string(heard) + " observers";
  platform::trace("shell", "local notification " + alert + " " + outcome);
}

unsigned AppDelegate::supportedInterfaceOrientationsForWindow(platform::Application&,
                                                              platform::Window*) {
  return kSupportedOrientations;
}

void AppDelegate::applicationDidReceiveMemoryWarning(platform::Application&) {
  // Empties the shared URL cache that init installed.
  platform::UrlCache::shared().removeAllCachedResponses();
}

void AppDelegate::applicationDidBecomeActive(platform::Application& application) {
  if (extension_) extension_->applicationDidBecomeActive(*this, application);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(
    platform::Application& application, const std::vector<std::uint8_t>& deviceToken) {
  if (extension_) {
    extension_->didRegisterForRemoteNotificationsWithDeviceToken(*this, application, deviceToken);
  }
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(
    platform::Application& application, const platform::Error& error) {
  if (extension_)
    extension_->didFailToRegisterForRemoteNotificationsWithError(*this, application, error);
}

void AppDelegate::didReceiveRemoteNotification(platform::Application& application,
                                               const platform::Json& userInfo) {
  if (extension_) extension_->didReceiveRemoteNotification(*this, application, userInfo);
}

}  // namespace shell
