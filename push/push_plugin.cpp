// The push plug-in: registration paths, results to the latest push action, and the payload
// call that hands a notification to the page.
#include "push/push_plugin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "bridge/js_string.h"
#include "bridge/page_call.h"
#include "bridge/plugin_result.h"
#include "container/plugin_host.h"
#include "platform/application.h"
#include "platform/trace_text.h"
#include "platform/utf8.h"

namespace push {
namespace {

// A missing key, or options that are not an object, yields one shared null value, so every absent
// option reads as null. A found option is a reference into options.
const platform::Json& optionOf(const platform::Json& options, const char* key) {
  static const platform::Json absent;
  if (!options.is_object()) return absent;
  auto it = options.find(key);
  return it == options.end() ? absent : *it;
}

// Only the exact text "true" counts as on, so "1" or "yes" do not; a number counts when it is
// nonzero.
bool isOn(const platform::Json& value) {
  if (value.is_string()) return value.get<std::string>() == "true";
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  return false;
}

std::int32_t clampToInt32(double value) {
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  // Truncates toward zero, then saturates: -2.7 gives -2 and 3e9 gives 2147483647.
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), lowest, highest));
}

// The leading decimal integer after leading blanks; saturates instead of overflowing.
std::int32_t leadingInteger(const std::string& text) {
  // "  -42px" gives -42, "abc" gives 0, and a lone sign with no digits gives 0.
  std::size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  double value = 0;
  for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    // Capping at 1e10 keeps the running value above the int32 range however many digits follow, so
    // "99999999999" still clamps to 2147483647.
    value = std::min(value * 10 + (text[pos] - '0'), 1e10);
  }
  return clampToInt32(negative ? -value : value);
}

// The platform's text form of data: hexadecimal bytes between "<" and ">", in groups of four
// bytes separated by blanks.
std::string dataTextForm(const std::vector<std::uint8_t>& bytes) {
  std::string text = "<";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The five bytes 01 02 03 04 05 give "<01020304 05>".
    if (i > 0 && i % 4 == 0) text += ' ';
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text + ">";
}

void removeAll(std::string& text, char c) {
  std::erase(text, c);
}

// A value that is neither text nor dictionary, as a JavaScript value inside the payload.
std::string scalarForm(const platform::Json& value) {
  if (value.is_null()) return "null";
  if (value.is_array()) {
    // ASCII-only JSON is also valid JavaScript, U+2028 and U+2029 included.
    return value.dump(-1, ' ', true, platform::Json::error_handler_t::replace);
  }
  // Numbers and booleans reach the page as quoted text, not as JavaScript numbers or booleans.
  return "\"" + bridge::textForm(value) + "\"";
}

// JavaScript's white space and line terminators.
bool isScriptBlank(char32_t c) {
  // The range from tab to carriage return also covers line feed, vertical tab and form feed.
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// An "ecb" of blanks alone makes the payload call a bare object literal, which calls nothing.
bool namesNothing(const std::string& name) {
  // An empty name also counts as naming nothing, while invalid UTF-8 counts as naming something.
  for (std::size_t pos = 0; pos < name.size();) {
    auto c = platform::nextUtf8(name, pos);
    if (!c || !isScriptBlank(*c)) return false;
  }
  return true;
}

}  // namespace

unsigned notificationTypesOf(const platform::Json& options) {
  unsigned types = 0;
  if (isOn(optionOf(options, "badge"))) types |= platform::kNotificationBadge;
  if (isOn(optionOf(options, "sound"))) types |= platform::kNotificationSound;
  if (isOn(optionOf(options, "alert"))) types |= platform::kNotificationAlert;
  return types;
}

std::int32_t badgeNumberOf(const platform::Json& options) {
  const platform::Json& badge = optionOf(options, "badge");
  // "5" gives 5, true gives 1, 7.9 gives 7, and an absent badge gives 0.
  if (badge.is_string()) return leadingInteger(badge.get<std::string>());
  if (badge.is_boolean()) return badge.get<bool>() ? 1 : 0;
  if (badge.is_number()) return clampToInt32(badge.get<double>());
  return 0;
}

std::string deviceTokenText(const std::vector<std::uint8_t>& token) {
  // "<01020304 05>" becomes "0102030405": two digits per byte, with no separators.
  std::string text = dataTextForm(token);
  removeAll(text, '<');
  removeAll(text, '>');
  removeAll(text, ' ');
  return text;
}

void PushPlugin::registerForPush(const bridge::PluginCommand& command) {
  // Remembering this call first means the later token or registration error answers it.
  callbackId_ = command.callbackId;
  const platform::Json& options = command.argumentAt(0);
  unsigned types = notificationTypesOf(options);
  const platform::Json& ecb = optionOf(options, "ecb");
  // A non-text "ecb" clears any function named by an earlier registration, so notifications then
  // wait undelivered.
  callback_ = ecb.is_string() ? std::optional(ecb.get<std::string>()) : std::nullopt;
  isInline_ = false;

  auto& application = platform::Application::shared();
  if (application.respondsToRegisterUserNotificationSettings()) {
    // This path always asks for the badge.
    application.registerUserNotificationSettings(types | platform::kNotificationBadge);
    application.registerForRemoteNotifications();
  } else {
    application.registerForRemoteNotificationTypes(types | platform::kNotificationNewsstand);
  }
  // A notification that arrived before the page named its function is delivered as soon as the
  // page registers.
  if (notificationMessage_) notificationReceived();
}

void PushPlugin::unregister(const bridge::PluginCommand& command) {
  callbackId_ = command.callbackId;
  // Every action, this one included, takes over callbackId_, so results from the delegate answer
  // whichever action came last.
  platform::Application::shared().unregisterForRemoteNotifications();
  successWithMessage("unregistered");
}

void PushPlugin::setApplicationIconBadgeNumber(const bridge::PluginCommand& command) {
  callbackId_ = command.callbackId;
  std::int32_t number = badgeNumberOf(command.argumentAt(0));
  platform::Application::shared().setApplicationIconBadgeNumber(number);
  // The message shows the clamped number that was actually set.
  successWithMessage("app badge count set to " + std::to_string(number));
}

void PushPlugin::didRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<std::uint8_t>& token) {
  // Before any push action there is no callback id, and successWithMessage drops the token.
  successWithMessage(deviceTokenText(token));
}

void PushPlugin::didFailToRegisterForRemoteNotificationsWithError(const platform::Error& error) {
  // An empty message is passed, so the error's localized description carries the content.
  failWithMessage("", error);
}

void PushPlugin::notificationReceived() {
  // Without a function name, the notification stays in notificationMessage_ until registerForPush
  // supplies one.
  if (!notificationMessage_ || !callback_) return;
  std::string payload = "{";
  // parseDictionary ends each pair with a comma, so foreground can follow directly.
  parseDictionary(*notificationMessage_, payload);
  payload += "foreground:\"";
  // The flag is cleared right after use, so it marks one delivery only.
  payload += isInline_ ? "1" : "0";
  payload += "\"";
  isInline_ = false;
  payload += "}";
  // Nothing is called in this case; the page only gets a note that the notification is dropped.
  if (namesNothing(*callback_)) {
    bridge::callPage(webView(), "",
                     "the page's \"ecb\" is " + platform::quotedText(*callback_) +
                         ", which names no function; the notification is dropped");
  } else {
    // Names the function and passes the payload as its one argument.
    bridge::callPage(webView(), bridge::fillFormat("%@(%@);", {*callback_, payload}));
  }
  // The notification is cleared after delivery or drop, so each one reaches the page at most once.
  notificationMessage_.reset();
}

void PushPlugin::parseDictionary(const platform::Json& dictionary, std::string& json) {
  if (!dictionary.is_object()) return;
  for (const auto& [key, value] : dictionary.items()) {
    if (value.is_object()) {
      // Nested entries join the same flat list. A key found at two levels is written twice, and
      // the page's object literal keeps the later one.
      parseDictionary(value, json);
      continue;
    }
    // Keys and texts are escaped alike so that any payload reaches the page.
    json += "\"" + bridge::escapeJsString(key) + "\":";
    json += value.is_string() ? "\"" + bridge::escapeJsString(value.get<std::string>()) + "\""
                              : scalarForm(value);
    json += ",";
  }
}

void PushPlugin::successWithMessage(const std::string& message) {
  if (!callbackId_) return;
  pluginHost().sendResult(bridge::PluginResult::ok(message), *callbackId_);
}

void PushPlugin::failWithMessage(const std::string& message,
                                 const std::optional<platform::Error>& error) {
  std::string text =
      error ? bridge::fillFormat("%@ - %@", {message, error->localizedDescription}) : message;
  // Before any push action there is no page callback to answer.
  if (!callbackId_) return;
  pluginHost().sendResult(bridge::PluginResult::error(text), *callbackId_);
}

}  // namespace push
