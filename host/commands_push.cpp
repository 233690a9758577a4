// Commands of the push road: how the push service answers registrations, tokens, errors and
// remote notifications arriving with the application in a given state, and the icon badge.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/commands.h"
#include "platform/application.h"
#include "platform/json.h"
#include "platform/push_service.h"
#include "platform/trace_text.h"

namespace host {
namespace {

// Turns text like "0aFF" into the bytes 0x0A and 0xFF; empty or odd-length text, or any character
// that is not a hex digit, gives nothing. Upper and lower case both work.
std::optional<std::vector<std::uint8_t>> bytesOfHex(const std::string& hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
      return std::nullopt;
    }
    // Both characters were checked as hex digits, so stoi converts exactly two digits and cannot
    // fail.
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Shared by push-answer-token and push-token; the message quotes the refused text.
std::optional<std::string> hexArgument(const std::string& argument) {
  if (!bytesOfHex(argument)) {
    return "needs hexadecimal bytes, not " + platform::quotedText(argument);
  }
  return std::nullopt;
}

platform::Error registrationError(const std::string& description) {
  // Every registration error carries the same domain and code and differs only in its description.
  return platform::Error{"push", 3010, description};
}

// Only these three lower-case names are known; any other word makes the whole notification
// argument invalid.
std::optional<platform::ApplicationState> stateNamed(const std::string& name) {
  if (name == "active") return platform::ApplicationState::Active;
  if (name == "inactive") return platform::ApplicationState::Inactive;
  if (name == "background") return platform::ApplicationState::Background;
  return std::nullopt;
}

struct NotificationArgument {
  platform::ApplicationState state;
  platform::Json notification;
};

// Splits at the first blank into a state name and a JSON text, as in background {"aps":{}}; the
// text after that blank may itself contain blanks.
std::optional<NotificationArgument> notificationOf(const std::string& argument) {
  auto blank = argument.find(' ');
  // Text with no blank at all lacks one of the two parts and is refused before any parsing.
  if (blank == std::string::npos) return std::nullopt;
  auto state = stateNamed(argument.substr(0, blank));
  auto notification = platform::Json::parse(argument.substr(blank + 1), nullptr, false);
  // Parsing does not throw; bad JSON, or a JSON value that is not an object such as a list, is
  // refused along with an unknown state.
  if (!state || !notification.is_object()) return std::nullopt;
  return NotificationArgument{*state, std::move(notification)};
}

// Shared success result for run functions whose push call reports nothing back.
std::optional<std::string> done() {
  return std::nullopt;
}

}  // namespace

void registerPushCommands(CommandRegistry& registry) {
  registry.add("push-answer-token",
               {"push-answer-token <hex bytes>",
                "the push service answers every registration from now on with this device token",
                hexArgument, [](const std::string& hex) {
                  // The check already accepted this text, so bytesOfHex yields a value here.
                  platform::PushService::shared().answerRegistrationsWithToken(*bytesOfHex(hex));
                  return done();
                }});
  registry.add("push-answer-error",
               {"push-answer-error <description>",
                "the push service answers every registration from now on with this error",
                someArgument, [](const std::string& description) {
                  platform::PushService::shared().answerRegistrationsWithError(
                      registrationError(description));
                  return done();
                }});
  registry.add("push-answer-nothing",
               {"push-answer-nothing", "the push service answers registrations no more", noArgument,
                [](const std::string&) {
                  platform::PushService::shared().answerRegistrationsWithNothing();
                  return done();
                }});
  registry.add("push-token",
               {"push-token <hex bytes>", "a device token arrives on its own", hexArgument,
                [](const std::string& hex) {
                  platform::PushService::shared().deliverDeviceToken(*bytesOfHex(hex));
                  return done();
                }});
  registry.add("push-error", {"push-error <description>", "a registration error arrives on its own",
                              someArgument, [](const std::string& description) {
                                platform::PushService::shared().deliverRegistrationError(
                                    registrationError(description));
                                return done();
                              }});
  registry.add("push-notification",
               {"push-notification <active|inactive|background> <json>",
                "a remote notification arrives with the application in that state",
                [](const std::string& argument) -> std::optional<std::string> {
                  if (!notificationOf(argument)) {
                    return "needs a state (active, inactive or background) and a JSON object";
                  }
                  return std::nullopt;
                },
                [](const std::string& argument) {
                  // Parsed again from the same text, so parsed holds a value and matches what the
                  // check accepted.
                  auto parsed = notificationOf(argument);
                  platform::PushService::shared().deliverRemoteNotification(parsed->notification,
                                                                            parsed->state);
                  return done();
                }});
  registry.add("push-expect-badge",
               {"push-expect-badge <number>", "the icon badge must show that number",
                integerArgument, [](const std::string& number) -> std::optional<std::string> {
                  // Compares the current badge with the expected number; a mismatch fails the
                  // command with both values, e.g. "the icon badge is 3, not 5".
                  long badge = platform::Application::shared().applicationIconBadgeNumber();
                  if (badge != integerOf(number)) {
                    return "the icon badge is " + std::to_string(badge) + ", not " + number;
                  }
                  return std::nullopt;
                }});
}

}  // namespace host
