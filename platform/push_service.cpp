// The push-service stand-in: registration answers and deliveries, posted to the main run loop.
#include "platform/push_service.h"

#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/trace.h"

namespace platform {
namespace {

// Two lowercase hex digits per byte, for example {0x0a, 0xff} gives "0aff"; an empty token gives
// "".
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

const char* nameOf(ApplicationState state) {
  switch (state) {
    case ApplicationState::Active:
      return "active";
    case ApplicationState::Inactive:
      return "inactive";
    case ApplicationState::Background:
      return "background";
  }
  // Reached only for a value outside the three enumerators.
  return "unknown";
}

}  // namespace

PushService::PushService() {
  // The observer captures this, so registration calls reach this instance until the destructor
  // clears it.
  Application::shared().setRemoteNotificationObserver(
      [this](const RemoteNotificationCall& call) { registrationCalled(call); });
}

// The application was made before this service, so it is still there to forget the observer.
PushService::~PushService() {
  Application::shared().setRemoteNotificationObserver(nullptr);
}

PushService& PushService::shared() {
  // One service per current process, held by Process.
  return Process::current().shared<PushService>();
}

void PushService::answerRegistrationsWithToken(std::vector<std::uint8_t> deviceToken) {
  // A token answer and an error answer exclude each other, so the last answer call decides.
  tokenAnswer_ = std::move(deviceToken);
  errorAnswer_.reset();
}

void PushService::answerRegistrationsWithError(Error error) {
  errorAnswer_ = std::move(error);
  tokenAnswer_.reset();
}

void PushService::answerRegistrationsWithNothing() {
  tokenAnswer_.reset();
  errorAnswer_.reset();
}

void PushService::registrationCalled(const RemoteNotificationCall& call) {
  using Kind = RemoteNotificationCall::Kind;
  // Every other kind of remote-notification call is ignored.
  if (call.kind != Kind::Register && call.kind != Kind::TypeMask) return;
  // With neither answer set, nothing is delivered and the count stays the same; the count rises
  // when the call arrives, before the delivery runs.
  if (tokenAnswer_) {
    ++answered_;
    deliverDeviceToken(*tokenAnswer_);
  } else if (errorAnswer_) {
    ++answered_;
    deliverRegistrationError(*errorAnswer_);
  }
}

void PushService::deliverDeviceToken(std::vector<std::uint8_t> deviceToken) {
  PushDelivery delivery{PushDelivery::Kind::DeviceToken,
                        std::move(deviceToken),
                        {},
                        nullptr,
                        ApplicationState::Active};
  post(std::move(delivery));
}

void PushService::deliverRegistrationError(Error error) {
  PushDelivery delivery{PushDelivery::Kind::RegistrationError,
                        {},
                        std::move(error),
                        nullptr,
                        ApplicationState::Active};
  post(std::move(delivery));
}

bool PushService::deliverRemoteNotification(Json notification, ApplicationState state) {
  // An array, string, number or null is rejected before anything is posted, and the application's
  // state is left alone.
  if (!notification.is_object()) return false;
  PushDelivery delivery{
      PushDelivery::Kind::RemoteNotification, {}, {}, std::move(notification), state};
  post(std::move(delivery));
  return true;
}

void PushService::post(PushDelivery delivery) {
  // The task captures this, so the service has to outlive any deliveries still queued.
  runOnMainThread(
      [this, delivery = std::move(delivery)]() mutable { deliver(std::move(delivery)); });
}

void PushService::deliver(PushDelivery delivery) {
  Application& application = Application::shared();
  if (delivery.kind == PushDelivery::Kind::RemoteNotification) {
    // Only a remote notification changes the application's state; the other kinds record whatever
    // state the application is in when they run.
    application.setApplicationState(delivery.state);
  } else {
    delivery.state = application.applicationState();
  }
  ApplicationDelegate* delegate = application.delegate();
  // A delivery with no delegate is still recorded, marked false.
  delivery.reachedDelegate = delegate != nullptr;
  // Recorded before the delegate runs, so the record keeps the order of arrival even when the
  // delegate makes the next delivery.
  deliveries_.push_back(delivery);
  switch (delivery.kind) {
    case PushDelivery::Kind::DeviceToken:
      trace("push service", "device token " + hexOf(delivery.deviceToken));
      if (delegate) {
        delegate->didRegisterForRemoteNotificationsWithDeviceToken(application,
                                                                   delivery.deviceToken);
      }
      break;
    case PushDelivery::Kind::RegistrationError:
      trace("push service", "registration error: " + delivery.error.localizedDescription);
      if (delegate)
        delegate->didFailToRegisterForRemoteNotificationsWithError(application, delivery.error);
      break;
    case PushDelivery::Kind::RemoteNotification:
      // Compact dump; the replace handler turns invalid UTF-8 in strings into U+FFFD instead of
      // throwing.
      trace("push service",
            std::string("remote notification while ") + nameOf(delivery.state) + ": " +
                delivery.notification.dump(-1, ' ', false, Json::error_handler_t::replace));
      if (delegate) delegate->didReceiveRemoteNotification(application, delivery.notification);
      break;
  }
}

}  // namespace platform
