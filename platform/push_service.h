// The push-service stand-in, for tests and the host's script.
//
// What it does: listens to the application's remote-notification registration calls and,
// once told how, answers each registration (the Register call of the settings path, or the
// TypeMask call of the older path) with a device token or with an error; by default it answers
// nothing. It delivers remote notifications with the application in a given state, and a
// token or an error on its own. Every delivery reaches the application delegate on a later
// pass of the main run loop, and is recorded.
// What it does not: no network, no real tokens, no local notifications, no badges or sounds.
// Use it on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/application.h"
#include "platform/error.h"
#include "platform/json.h"

namespace platform {

struct PushDelivery {
  enum class Kind { DeviceToken, RegistrationError, RemoteNotification };
  Kind kind;
  std::vector<std::uint8_t> deviceToken;  // DeviceToken
  Error error;                            // RegistrationError
  Json notification;                      // RemoteNotification
  ApplicationState state;                 // the application's state when delivered
  bool reachedDelegate = false;           // false when the application had no delegate
};

class PushService {
 public:
  PushService();
  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;
  ~PushService();

  static PushService& shared();

  // How the registrations from now on are answered.
  void answerRegistrationsWithToken(std::vector<std::uint8_t> deviceToken);
  void answerRegistrationsWithError(Error error);
  void answerRegistrationsWithNothing();

  // A token or a registration error, whether or not a registration asked for it.
  void deliverDeviceToken(std::vector<std::uint8_t> deviceToken);
  void deliverRegistrationError(Error error);
  // Sets the application's state, then hands it the notification (a dictionary). False, and
  // nothing delivered, when the notification is no dictionary.
  bool deliverRemoteNotification(Json notification, ApplicationState state);

  // What reached (or found no) delegate, in order.
  const std::vector<PushDelivery>& deliveries() const { return deliveries_; }
  // How many registrations were answered.
  int answeredRegistrations() const { return answered_; }

 private:
  void registrationCalled(const RemoteNotificationCall& call);
  void post(PushDelivery delivery);
  void deliver(PushDelivery delivery);

  std::optional<std::vector<std::uint8_t>> tokenAnswer_;
  std::optional<Error> errorAnswer_;
  std::vector<PushDelivery> deliveries_;
  int answered_ = 0;
};

}  // namespace platform
