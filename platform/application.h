// The application object and its delegate.
//
// The stand-in keeps what the device would: state, icon badge, key window, which URL schemes
// it can open (http, https, itms-apps, weixin and alipay by default), and it records every URL
// it was asked to open and every remote-notification registration call, so tests and the host
// can read them back. It does not talk to a push service itself: an observer of the
// registration calls (the push-service stand-in) answers them through the delegate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"
#include "platform/window.h"

namespace platform {

class Application;

enum class ApplicationState { Active, Inactive, Background };

// Notification types, the same bits for settings and for the older type mask.
enum NotificationType : unsigned {
  kNotificationBadge = 1,
  kNotificationSound = 2,
  kNotificationAlert = 4,
  kNotificationNewsstand = 8,
};

struct LocalNotification {
  std::string alertBody;
  Json userInfo = Json::object();
};

// What the application tells its delegate. Every callback has a neutral default.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool didFinishLaunchingWithOptions(Application&, const Json& /*launchOptions*/) {
    return true;
  }
  virtual bool openUrl(Application&, const std::optional<std::string>& /*url*/,
                       const std::optional<std::string>& /*sourceApplication*/,
                       const Json& /*annotation*/) {
    return false;
  }
  virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
  virtual unsigned supportedInterfaceOrientationsForWindow(Application&, Window*) {
    return kOrientationPortrait;
  }
  virtual void applicationDidReceiveMemoryWarning(Application&) {}
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(
      Application&, const std::vector<std::uint8_t>& /*deviceToken*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const Error&) {}
  virtual void didReceiveRemoteNotification(Application&, const Json& /*userInfo*/) {}
  // The delegate's window, if it has one.
  virtual Window* window() { return nullptr; }
};

// One remote-notification registration call, as the application received it.
struct RemoteNotificationCall {
  enum class Kind { TypeMask, UserNotificationSettings, Register, Unregister };
  Kind kind;
  unsigned types = 0;
};

class Application {
 public:
  static Application& shared();
  // Adds a delegate class that applicationMain can create by name.
  static void registerDelegateClass(const std::string& className,
                                    std::function<std::shared_ptr<ApplicationDelegate>()> make);

  ApplicationDelegate* delegate() const { return delegate_.get(); }

  ApplicationState applicationState() const { return state_; }
  void setApplicationState(ApplicationState state) { state_ = state; }

  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long number);

  Window* keyWindow() const { return keyWindow_; }
  void setKeyWindow(Window* window) { keyWindow_ = window; }

  // Asks the system to open a URL in the application that handles its scheme.
  bool openUrl(const std::string& url);
  void setCanOpenScheme(const std::string& scheme, bool canOpen);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  void registerForRemoteNotificationTypes(unsigned types);
  // Whether the settings call exists (system 8 and later); tests can take it away.
  bool respondsToRegisterUserNotificationSettings() const { return offersSettings_; }
  void setRespondsToRegisterUserNotificationSettings(bool offers) { offersSettings_ = offers; }
  void registerUserNotificationSettings(unsigned types);
  void registerForRemoteNotifications();
  void unregisterForRemoteNotifications();
  const std::vector<RemoteNotificationCall>& remoteNotificationCalls() const {
    return remoteCalls_;
  }
  // Told of every registration call (the push-service stand-in listens here).
  void setRemoteNotificationObserver(std::function<void(const RemoteNotificationCall&)> observer) {
    remoteObserver_ = std::move(observer);
  }

  // Creates the delegate of that class and launches: the launch callback, the finished-
  // launching notification with the launch options, then the first activation.
  // False when no delegate class of that name exists.
  bool launch(const std::string& delegateClassName);
  // What the delegate's launch callback answered; none before a launch.
  std::optional<bool> launchAnswer() const { return launchAnswer_; }
  // Makes the application active and tells the delegate; nothing when it is active already.
  void activate();
  // An outside application reopens this one with a URL.
  bool openFromOutside(const std::optional<std::string>& url,
                       const std::optional<std::string>& sourceApplication = std::nullopt,
                       const Json& annotation = nullptr);

 private:
  void record(const RemoteNotificationCall& call);

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::optional<bool> launchAnswer_;
  ApplicationState state_ = ApplicationState::Inactive;
  long badge_ = 0;
  Window* keyWindow_ = nullptr;
  std::set<std::string> openableSchemes_{"http", "https", "itms-apps", "weixin", "alipay"};
  std::vector<std::string> openedUrls_;
  bool offersSettings_ = true;
  std::vector<RemoteNotificationCall> remoteCalls_;
  std::function<void(const RemoteNotificationCall&)> remoteObserver_;
};

inline constexpr const char* kDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

// The process's application entry: creates the application and the delegate named by
// `delegateClassName`, launches, then runs the main run loop until it is stopped.
// Returns 0, or 1 when the delegate class is unknown.
int applicationMain(int argc, char** argv, const char* principalClassName,
                    const char* delegateClassName);

}  // namespace platform
