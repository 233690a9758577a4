/*
 * Implements the per-process application object. launch creates the named delegate, runs its
 * launch callback, posts the finished-launching notification and activates. URL opening is decided
 * by the scheme set, and every request is recorded. Remote-notification registration calls are
 * recorded and forwarded to an observer. openFromOutside routes incoming URLs to the delegate.
 */
#include "platform/application.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii.h"
#include "platform/class_registry.h"
#include "platform/notification_center.h"
#include "platform/process.h"
#include "platform/system_log.h"
#include "platform/trace.h"

namespace platform {
namespace {
using DelegateClasses = ClassRegistry<ApplicationDelegate>;

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
               std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                 return std::isalnum(c) || c == '+' || c == '-' || c == '.';
               });
  if (!valid) return {};
  return lowercaseAscii(scheme);
}
}  // namespace

// One application per process, kept in the process's shared storage.
Application& Application::shared() {
  return Process::current().shared<Application>();
}

void Application::registerDelegateClass(
    const std::string& className, std::function<std::shared_ptr<ApplicationDelegate>()> make) {
  Process::current().shared<DelegateClasses>().add(className, std::move(make));
}

void Application::setApplicationIconBadgeNumber(long number) {
  badge_ = number;
  trace("app", "icon badge " + std::to_string(number));
}

// Records every URL, even one it refuses. The scheme is lower-cased before the lookup, so a scheme
// added through setCanOpenScheme with upper-case letters never matches.
bool Application::openUrl(const std::string& url) {
  openedUrls_.push_back(url);
  bool canOpen = openableSchemes_.count(schemeOf(url)) > 0;
  trace("app", std::string(canOpen ? "opened URL " : "cannot open URL ") + url);
  return canOpen;
}

void Application::setCanOpenScheme(const std::string& scheme, bool canOpen) {
  if (canOpen) {
    openableSchemes_.insert(scheme);
  } else {
    openableSchemes_.erase(scheme);
  }
}

// The call is stored before the observer runs, so the observer already finds it in
// remoteNotificationCalls.
void Application::record(const RemoteNotificationCall& call) {
  remoteCalls_.push_back(call);
  if (remoteObserver_) remoteObserver_(call);
}

void Application::registerForRemoteNotificationTypes(unsigned types) {
  trace("app", "register for remote notification types " + std::to_string(types));
  record({RemoteNotificationCall::Kind::TypeMask, types});
}

void Application::registerUserNotificationSettings(unsigned types) {
  trace("app", "register user notification settings " + std::to_string(types));
  record({RemoteNotificationCall::Kind::UserNotificationSettings, types});
}

void Application::registerForRemoteNotifications() {
  trace("app", "register for remote notifications");
  record({RemoteNotificationCall::Kind::Register, 0});
}

void Application::unregisterForRemoteNotifications() {
  trace("app", "unregister for remote notifications");
  record({RemoteNotificationCall::Kind::Unregister, 0});
}

// A failed lookup still replaces delegate_ with the empty result, so a later openFromOutside
// answers false.
bool Application::launch(const std::string& delegateClassName) {
  delegate_ = Process::current().shared<DelegateClasses>().make(delegateClassName);
  if (!delegate_) {
    log("No application delegate class named " + delegateClassName);
    return false;
  }
  const Json& options = Process::current().options().launchOptions;
  launchAnswer_ = delegate_->didFinishLaunchingWithOptions(*this, options);
  Notification finished{kDidFinishLaunchingNotification, this, std::nullopt};
  // The notification carries userInfo only when the options are a non-empty object; otherwise it
  // stays none.
  if (options.is_object() && !options.empty()) finished.userInfo = options;
  NotificationCenter::defaultCenter().post(finished);
  activate();
  return true;
}

// Because of the guard, a second launch or activation leaves the delegate untold.
void Application::activate() {
  // The platform tells the delegate of a change of state only.
  if (state_ == ApplicationState::Active) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
}

bool Application::openFromOutside(const std::optional<std::string>& url,
                                  const std::optional<std::string>& sourceApplication,
                                  const Json& annotation) {
  if (!delegate_) return false;
  return delegate_->openUrl(*this, url, sourceApplication, annotation);
}

// The first three arguments are not used, and a null delegate name is passed on as the empty name.
// The function returns 0 only after the main run loop stops.
int applicationMain(int /*argc*/, char** /*argv*/, const char* /*principalClassName*/,
                    const char* delegateClassName) {
  Application& application = Application::shared();
  if (!application.launch(delegateClassName ? delegateClassName : "")) return 1;
  mainRunLoop().run();
  return 0;
}

}  // namespace platform
