// The page's access to push notifications: registration (answered later with the device token
// or the registration error), unregistration, the icon badge, and the delivery of each
// notification to the page function named at registration, as one call carrying the payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/plugin_command.h"
#include "container/plugin.h"
#include "platform/error.h"
#include "platform/json.h"

namespace push {

class PushPlugin : public container::Plugin {
 public:
  // Page action "register": options object with "badge", "sound", "alert" and "ecb". Sends no
  // result itself: the token or the error answers it later. (`register` is a keyword here.)
  void registerForPush(const bridge::PluginCommand& command);
  // Page action "unregister": answers "unregistered".
  void unregister(const bridge::PluginCommand& command);
  // Page action "setApplicationIconBadgeNumber": options object with "badge".
  void setApplicationIconBadgeNumber(const bridge::PluginCommand& command);

  // From the delegate's push callbacks.
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token);
  void didFailToRegisterForRemoteNotificationsWithError(const platform::Error& error);
  // Delivers the waiting notification when the page has named its function; else it waits.
  void notificationReceived();

  const std::optional<platform::Json>& notificationMessage() const { return notificationMessage_; }
  void setNotificationMessage(std::optional<platform::Json> message) {
    notificationMessage_ = std::move(message);
  }
  bool isInline() const { return isInline_; }
  void setIsInline(bool isInline) { isInline_ = isInline; }
  const std::optional<std::string>& callbackId() const { return callbackId_; }
  const std::optional<std::string>& callback() const { return callback_; }

  // Appends one pair per entry that is not a dictionary (nested ones flattened) to `json`.
  static void parseDictionary(const platform::Json& dictionary, std::string& json);

  void successWithMessage(const std::string& message);
  void failWithMessage(const std::string& message, const std::optional<platform::Error>& error);

 private:
  std::optional<platform::Json> notificationMessage_;
  bool isInline_ = false;
  std::optional<std::string> callbackId_;
  std::optional<std::string> callback_;
};

// The "register" options as notification type bits (badge 1, sound 2, alert 4).
unsigned notificationTypesOf(const platform::Json& options);
// The "badge" option as the icon badge number.
std::int32_t badgeNumberOf(const platform::Json& options);
// The token as two lowercase hexadecimal digits per byte, from the platform's text form of it.
std::string deviceTokenText(const std::vector<std::uint8_t>& token);

}  // namespace push
