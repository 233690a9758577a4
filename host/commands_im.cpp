// Commands of the IM road: the IM service's accounts and connection, and messages that
// arrive for a user, live or held while the user was offline.
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clients/im_service.h"
#include "host/commands.h"
#include "platform/json.h"
#include "platform/trace_text.h"

namespace host {
namespace {

using clients::ImMessage;
using clients::ImMessageBody;

// Result of parsing one message or a list; when problem is non-empty, messages holds only those
// parsed before the failing one.
struct ParsedMessages {
  std::vector<ImMessage> messages;
  std::string problem;
};

// An absent key leaves out untouched and is not an error, so optional fields keep their defaults;
// only a present value that is not a text is reported.
std::optional<std::string> textField(const platform::Json& object, const char* key,
                                     std::string& out) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (!it->is_string()) return std::string("\"") + key + "\" must be a text";
  out = it->get<std::string>();
  return std::nullopt;
}

// Same rule as textField, for numbers; integers are accepted and read as double.
std::optional<std::string> numberField(const platform::Json& object, const char* key, double& out) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (!it->is_number()) return std::string("\"") + key + "\" must be a number";
  out = it->get<double>();
  return std::nullopt;
}

std::optional<std::string> parseBody(const platform::Json& json, ImMessageBody& body) {
  // Maps the script's type words to body types; a word matching none of them is refused below.
  static const std::pair<const char*, int> kTypes[] = {
      {"txt", ImMessageBody::kText},          {"img", ImMessageBody::kImage},
      {"location", ImMessageBody::kLocation}, {"voice", ImMessageBody::kVoice},
      {"video", ImMessageBody::kVideo},       {"file", ImMessageBody::kFile}};
  if (!json.is_object()) return "each body must be an object";
  std::string type;
  // A missing "type" leaves type empty, which matches no entry and so reports the unknown-type
  // message rather than a missing-field one.
  if (auto problem = textField(json, "type", type)) return problem;
  bool known = false;
  for (const auto& [name, value] : kTypes) {
    if (type == name) {
      body.type = value;
      known = true;
    }
  }
  if (!known) return "a body's \"type\" is one of txt, img, location, voice, video, file";
  // All seven readers run before any result is looked at, so every valid present field is written
  // into body; the first problem in list order wins, e.g. a bad "url" is reported before a bad
  // "width".
  for (auto problem :
       {textField(json, "text", body.text), textField(json, "url", body.remotePath),
        textField(json, "thumbUrl", body.thumbnailRemotePath),
        numberField(json, "width", body.size.width), numberField(json, "height", body.size.height),
        numberField(json, "thumbWidth", body.thumbnailSize.width),
        numberField(json, "thumbHeight", body.thumbnailSize.height)}) {
    if (problem) return problem;
  }
  return std::nullopt;
}

std::optional<std::string> parseMessage(const platform::Json& json, ImMessage& message) {
  if (!json.is_object()) return "a message must be a JSON object";
  if (auto problem = textField(json, "from", message.sender)) return problem;
  if (auto problem = textField(json, "to", message.receiver)) return problem;
  // "from" may be absent and stay empty, but the receiver is required; the run reports an unknown
  // receiver by this name.
  if (message.receiver.empty()) return "a message needs \"to\"";
  auto timestamp = json.find("timestamp");
  // Without a timestamp the message gets the current wall-clock time in milliseconds; a present
  // value must be an integer, so 1.5 or a quoted number is refused.
  if (timestamp == json.end()) {
    message.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  } else if (timestamp->is_number_integer()) {
    message.timestamp = timestamp->get<std::int64_t>();
  } else {
    return "\"timestamp\" must be an integer (milliseconds since 1970)";
  }
  auto bodies = json.find("bodies");
  // A message with no "bodies" is accepted with an empty body list.
  if (bodies == json.end()) return std::nullopt;
  if (!bodies->is_array()) return "\"bodies\" must be a list";
  for (const auto& item : *bodies) {
    ImMessageBody body;
    if (auto problem = parseBody(item, body)) return problem;
    message.bodies.push_back(std::move(body));
  }
  return std::nullopt;
}

// With list false the argument is one message object; with list true it must be a JSON array whose
// elements are parsed in order until the first problem.
ParsedMessages parseMessages(const std::string& argument, bool list) {
  ParsedMessages parsed;
  auto json = platform::Json::parse(argument, nullptr, false);
  if (json.is_discarded()) {
    parsed.problem = "needs JSON, not " + platform::quotedText(argument);
    return parsed;
  }
  if (list && !json.is_array()) {
    parsed.problem = "needs a JSON list of messages";
    return parsed;
  }
  // Wrapping a single value in a one-element array lets both forms share this loop; an empty list
  // yields no messages and no problem.
  for (const auto& item : list ? json : platform::Json::array({json})) {
    ImMessage message;
    if (auto problem = parseMessage(item, message)) {
      parsed.problem = *problem;
      return parsed;
    }
    parsed.messages.push_back(std::move(message));
  }
  return parsed;
}

// Check and run parse the same text the same way, so anything accepted here parses identically
// when the command runs.
std::optional<std::string> checkMessage(const std::string& argument) {
  auto parsed = parseMessages(argument, false);
  if (!parsed.problem.empty()) return parsed.problem;
  return std::nullopt;
}

std::optional<std::string> checkMessageList(const std::string& argument) {
  auto parsed = parseMessages(argument, true);
  if (!parsed.problem.empty()) return parsed.problem;
  return std::nullopt;
}

// Splits on whitespace, so runs of blanks count as one separator and no word, such as a password,
// can contain a blank.
std::vector<std::string> words(const std::string& argument) {
  std::istringstream in(argument);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

}  // namespace

void registerImCommands(CommandRegistry& registry) {
  registry.add("im-account",
               {"im-account <user> <password>", "the IM service has an account (or a new password)",
                [](const std::string& argument) -> std::optional<std::string> {
                  // Exactly two words; a user name with no password, or a third word, is refused.
                  if (words(argument).size() != 2) return "needs a user name and a password";
                  return std::nullopt;
                },
                [](const std::string& argument) -> std::optional<std::string> {
                  auto parts = words(argument);
                  // parts has exactly two entries because the check required them.
                  clients::ImService::shared().addAccount(parts[0], parts[1]);
                  return std::nullopt;
                }});
  registry.add(
      "im-connection",
      {"im-connection up|down",
       "the IM connection goes down (messages wait) or comes back (they arrive as a batch)",
       [](const std::string& argument) -> std::optional<std::string> {
         if (argument != "up" && argument != "down") return "needs up or down";
         return std::nullopt;
       },
       [](const std::string& argument) -> std::optional<std::string> {
         // Any value other than "up" means down; the check has limited the argument to these two
         // words.
         clients::ImService::shared().setConnectionUp(argument == "up");
         return std::nullopt;
       }});
  registry.add("im-login-delay",
               {"im-login-delay <milliseconds>", "how long an IM log-in takes from now on",
                integerArgument, [](const std::string& argument) -> std::optional<std::string> {
                  auto ms = integerOf(argument);
                  // integerArgument allows negative numbers, so the range is enforced here when
                  // the command runs rather than in its check.
                  if (ms < 0) return "the delay cannot be negative";
                  clients::ImService::shared().setLoginDelay(std::chrono::milliseconds(ms));
                  return std::nullopt;
                }});
  registry.add(
      "im-message",
      {"im-message <json>",
       "an IM message arrives for its receiver: {\"from\",\"to\",\"timestamp\",\"bodies\":[{"
       "\"type\":\"txt\",\"text\"} or {\"type\":\"img\",\"url\",\"width\",\"height\","
       "\"thumbUrl\",\"thumbWidth\",\"thumbHeight\"}]}; held while the receiver is offline",
       checkMessage, [](const std::string& argument) -> std::optional<std::string> {
         // The check accepted exactly one message, so front() has an element.
         auto parsed = parseMessages(argument, false);
         if (!clients::ImService::shared().sendToUser(parsed.messages.front())) {
           return "the IM service has no account " + parsed.messages.front().receiver;
         }
         return std::nullopt;
       }});
  registry.add("im-offline-batch",
               {"im-offline-batch <json list>",
                "IM messages that arrived while their receivers were offline; a connected "
                "receiver gets them now as one batch",
                checkMessageList, [](const std::string& argument) -> std::optional<std::string> {
                  auto parsed = parseMessages(argument, true);
                  // On failure the message does not say which of the receivers lacked an account.
                  if (!clients::ImService::shared().holdOfflineMessages(parsed.messages)) {
                    return std::string("a receiver has no account at the IM service");
                  }
                  return std::nullopt;
                }});
}

}  // namespace host
