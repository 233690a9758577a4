// The application delegate: builds the window and the main web view controller at launch,
// registers with the IM and share libraries, and keeps both for the life of the process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "clients/im_library.h"
#include "clients/wechat_library.h"
#include "container/hybrid_view_controller.h"
#include "platform/application.h"
#include "platform/window.h"
#include "shell/app_delegate_extension.h"

namespace shell {

// Orientations the application supports in every window: all four.
inline constexpr unsigned kSupportedOrientations =
    platform::kOrientationPortrait | platform::kOrientationPortraitUpsideDown |
    platform::kOrientationLandscapeRight | platform::kOrientationLandscapeLeft;

class AppDelegate : public platform::ApplicationDelegate,
                    public clients::ImMessageReceiver,
                    public clients::WeChatResponseReceiver,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // Runs the attached extension's start step, then init().
  AppDelegate();
  ~AppDelegate() override;

  // Attaches the extension that every delegate created later in this process carries.
  static void attachExtension(AppDelegateExtensionFactory factory);

  bool didFinishLaunchingWithOptions(platform::Application& application,
                                     const platform::Json& launchOptions) override;
  void didReceiveLocalNotification(platform::Application& application,
                                   const platform::LocalNotification& notification) override;
  unsigned supportedInterfaceOrientationsForWindow(platform::Application& application,
                                                   platform::Window* window) override;
  void applicationDidReceiveMemoryWarning(platform::Application& application) override;
  // An outside application reopened this one: the URL goes to the container, then the
  // Alipay, WeChat and share libraries. NO for no URL, else YES.
  bool openUrl(platform::Application& application, const std::optional<std::string>& url,
               const std::optional<std::string>& sourceApplication,
               const platform::Json& annotation) override;

  // A response of the WeChat library; a payment's code goes to the page.
  void onWeChatResponse(const clients::WeChatResponse& response) override;
  // Given to the Alipay library with every return URL; does nothing.
  static void alipayFallbackCallback(const platform::Json& result);

  // A message the IM library received while connected.
  void didReceiveImMessage(const clients::ImMessage& message) override;

  void registerEaseMobDelegate();
  void unRegisterEaseMobDelegate();

  // Left to the extension, when one is attached.
  void applicationDidBecomeActive(platform::Application& application) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(
      platform::Application& application, const std::vector<std::uint8_t>& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(platform::Application& application,
                                                        const platform::Error& error) override;
  void didReceiveRemoteNotification(platform::Application& application,
                                    const platform::Json& userInfo) override;

  platform::Window* window() override { return window_.get(); }
  void setWindow(std::shared_ptr<platform::Window> window) { window_ = std::move(window); }
  const std::shared_ptr<container::HybridViewController>& viewController() const {
    return viewController_;
  }
  void setViewController(std::shared_ptr<container::HybridViewController> controller) {
    viewController_ = std::move(controller);
  }
  AppDelegateExtension* extension() const { return extension_.get(); }

 private:
  void init();

  // Declared in this order so that the extension goes first, then the controller, then the
  // window.
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<container::HybridViewController> viewController_;
  std::unique_ptr<AppDelegateExtension> extension_;
};

}  // namespace shell
