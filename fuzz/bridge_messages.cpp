// The page bridge: any message the page can post, raw or through hybrid.exec, into the running
// application. A malformed command, an unmapped service, an unknown action and arguments
// nested deeper than the engine's JSON.stringify writes are refused once with their
// documented messages, and a command that runs never gets one of those; an echoed command
// gets back exactly its arguments, with every lone surrogate of a page text as U+FFFD; the
// first answer to a command reaches the page's callback for its status, once, with its message
// unchanged; nothing crashes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/js_string.h"
#include "fuzz/support/fuzz_app.h"
#include "platform/trace_text.h"
#include "platform/utf8.h"

namespace {

using platform::Json;

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Services are looked up regardless of case. These reach outside the machine or wait on a
// network, so the fuzzer leaves them alone.
bool reachesOut(const std::string& service) {
  std::string name = lowered(service);
  return name == "wxpay" || name == "cdvimgdownloader";
}

// The page actions of each mapped service, by the service's name in lower case.
const std::set<std::string>* actionsOf(const std::string& service) {
  static const std::map<std::string, std::set<std::string>> actions = {
      {"wxpay", {"pay"}},
      {"alpay", {"pay"}},
      {"easemobim", {"login", "logout", "send"}},
      {"umshare", {"share"}},
      {"appstore", {"open"}},
      {"cdvimgdownloader", {"download", "downloadWithUrl"}},
      {"pushplugin", {"register", "unregister", "setApplicationIconBadgeNumber"}},
      {lowered(fuzzing::kEchoService), {"echo"}},
  };
  auto it = actions.find(lowered(service));
  return it == actions.end() ? nullptr : &it->second;
}

// The documented answer for a command the bridge refuses; empty when it runs the action.
std::string refusalOf(const Json& message) {
  if (!message.is_object()) return "Invalid command: not a JSON object";
  auto text = [&](const char* key) {
    auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (message.contains("invalid")) return "Invalid command: " + text("invalid");
  if (text("service").empty() || text("action").empty()) {
    return "Invalid command: the service and the action must be non-empty texts";
  }
  auto args = message.find("args");
  if (args == message.end() || !args->is_array()) {
    return "Invalid command: the arguments must be a list";
  }
  const auto* actions = actionsOf(text("service"));
  if (actions == nullptr) return "No plug-in is mapped to the service '" + text("service") + "'";
  if (actions->count(text("action")) == 0) {
    return "The service '" + text("service") + "' has no action '" + text("action") + "'";
  }
  return {};
}

// The deepest nesting of lists and objects the page engine's JSON.stringify writes, and the
// error message it throws past that.
struct StringifyLimit {
  std::size_t deepest;
  std::string reason;
};

const StringifyLimit& stringifyLimit() {
  static const StringifyLimit limit = [] {
    auto script = [](std::size_t depth, const char* stringify) {
      return "(function (n) { var v = 0; while (n-- > 0) v = [v]; " + std::string(stringify) +
             " })(" + std::to_string(depth) + ")";
    };
    std::size_t deepest = fuzzing::deepestWorking([&](std::size_t depth) {
      return fuzzing::app().webView().evaluate(script(depth, "JSON.stringify(v);")).ok;
    });
    std::string reason = fuzzing::page(
        script(deepest + 1, "try { JSON.stringify(v); } catch (e) { return e.message; }"));
    std::fprintf(stderr, "The page engine's JSON.stringify writes lists nested %zu deep\n",
                 deepest);
    return StringifyLimit{deepest, reason};
  }();
  return limit;
}

// The documented refusal of a command whose arguments nest too deep for JSON, if they do. The
// page sends {service, action, args}: one level above the arguments.
std::string tooDeepRefusal(const Json& args) {
  if (fuzzing::nestingOf(args) + 1 <= stringifyLimit().deepest) return {};
  return "Invalid command: the arguments cannot be sent: " + stringifyLimit().reason;
}

// Whether a message is one the container gives instead of running an action.
bool isContainerRefusal(const std::string& message) {
  auto startsWith = [&](const char* start) { return message.rfind(start, 0) == 0; };
  return startsWith("Invalid command: ") || startsWith("No plug-in is mapped to the service '") ||
         (startsWith("The service '") &&
          (message.find("' has no action '") != std::string::npos ||
           message.find("' is mapped to the class '") != std::string::npos));
}

std::string shown(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The results traced for one callback id, each from "status" on.
std::vector<std::string> resultsFor(const std::string& callbackId) {
  std::vector<std::string> out;
  const std::string prefix = platform::quotedText(callbackId) + " ";
  for (const auto& line : fuzzing::app().testProcess().traced("result")) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  }
  return out;
}

// A traced result, "status <n> <message>", the message a quoted text or null, followed by
// " (reaches nothing: <why>)" when no callback of the page waits for it.
struct Answer {
  bool ok;
  Json message;
  bool reachesNothing;
};

Answer answerOf(const std::string& result) {
  auto space = result.find(' ', 7);
  fuzzing::check(result.rfind("status ", 0) == 0 && space != std::string::npos,
                 "an answer is traced with its status", result);
  std::string_view rest = std::string_view(result).substr(space + 1);
  auto quoted = platform::readQuotedText(rest);
  bool null = !quoted && rest.starts_with("null");
  fuzzing::check(quoted || null, "an answer's message is traced as a quoted text or null", result);
  Json message = null ? Json() : Json(quoted->text);
  std::string_view after = rest.substr(null ? 4 : quoted->length);
  bool reachesNothing = after.starts_with(" (reaches nothing: ") && after.ends_with(")");
  fuzzing::check(after.empty() || reachesNothing, "nothing but a reason follows the message",
                 result);
  return {result.substr(7, space - 7) == "1", std::move(message), reachesNothing};
}

// A command the bridge runs never gets the container's refusals.
void checkRan(const std::vector<std::string>& results, const std::string& command) {
  for (const auto& result : results) {
    Answer answer = answerOf(result);
    fuzzing::check(answer.ok || !answer.message.is_string() ||
                       !isContainerRefusal(answer.message.get<std::string>()),
                   "a command that runs is not refused", command + "\n" + result);
  }
}

// The script that calls hybrid.exec with callbacks that keep what they hear in fuzzHeard,
// under the id that exec gave (undefined should a callback run inside exec). It gives that id.
std::string execScript(const std::string& service, const std::string& action,
                       const std::string& args) {
  return "(function () {"
         "  var heard = window.fuzzHeard;"
         "  var id = hybrid.exec("
         "      function (m) { heard.push({id: id, ok: true, message: m}); },"
         "      function (m) { heard.push({id: id, ok: false, message: m}); }, " +
         bridge::jsStringLiteral(service) + ", " + bridge::jsStringLiteral(action) + ", " + args +
         ");"
         "  return id;"
         "})()";
}

void forgetHeard() {
  fuzzing::forgetReceived();
  fuzzing::page("window.fuzzHeard = [];");
}

// The deepest lists this target writes as the arguments of its own script: past that the
// engine cannot compile the script, and the input asks nothing of the application.
std::size_t deepestArgumentLiteral() {
  static const std::size_t deepest = [] {
    forgetHeard();
    std::size_t found = fuzzing::deepestWorking([](std::size_t depth) {
      return fuzzing::app().webView().evaluate(execScript("", "", fuzzing::nestedLists(depth))).ok;
    });
    // The commands sent while looking are refused; their answers go before any input's.
    fuzzing::app().runUntilIdle();
    std::fprintf(stderr, "The page engine compiles this target's arguments nested %zu deep\n",
                 found);
    return found;
  }();
  return deepest;
}

std::string exec(const std::string& service, const std::string& action, const std::string& args) {
  return fuzzing::page(execScript(service, action, args));
}

// What the page's callbacks heard for one command.
Json heardFor(const std::string& id) {
  return fuzzing::pageValue(
      "fuzzHeard.filter(function (h) { return h.id === " + bridge::jsStringLiteral(id) + "; })");
}

// The native side's answers to the command, traced as "status <n> <message literal>", reach
// the page as documented: the first one, once, on the callback for its status, its message
// being what the literal holds. Answers what the page heard.
Json checkAnswersHeard(const std::string& id, const std::string& command) {
  auto results = resultsFor(id);
  Json heard = heardFor(id);
  if (results.empty()) {
    fuzzing::check(heard.empty(), "no answer, no callback", command);
    return heard;
  }
  fuzzing::check(heard.is_array() && heard.size() == 1,
                 "the page's callback hears the first answer, once", command + "\n" + shown(heard));
  Answer first = answerOf(results[0]);
  fuzzing::check(heard[0]["ok"] == first.ok && heard[0]["message"] == first.message,
                 "the callback for the status gets the message unchanged",
                 command + "\n" + results[0] + "\n" + shown(heard));
  // Both callbacks are functions: the first answer is heard, and the trace says the rest is not.
  for (std::size_t i = 0; i < results.size(); ++i) {
    fuzzing::check(answerOf(results[i]).reachesNothing == (i > 0),
                   "the trace says which answer reaches no callback", command + "\n" + results[i]);
  }
  return heard;
}

void postRaw(const std::string& message) {
  fuzzing::forgetReceived();
  // The page's texts are Unicode; other bytes never reach the bridge as they are.
  if (!platform::isValidUtf8(message)) return;
  Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_object() && parsed.contains("service") && parsed["service"].is_string() &&
      reachesOut(parsed["service"].get<std::string>())) {
    return;
  }
  std::string refusal = refusalOf(parsed);
  std::string id =
      fuzzing::page("__native.postMessage('hybrid', " + bridge::jsStringLiteral(message) + ")");
  fuzzing::app().runUntilIdle();
  auto results = resultsFor(id);
  if (!refusal.empty()) {
    // Posted without hybrid.exec, the command has no callback for its answer to reach.
    fuzzing::check(results.size() == 1, "a refused command gets its documented answer once",
                   message);
    Answer answer = answerOf(results[0]);
    fuzzing::check(!answer.ok && answer.message == refusal && answer.reachesNothing,
                   "a refused command gets its documented answer once", message);
  } else {
    checkRan(results, message);
  }
}

// A page text made of any UTF-16 code units, and the text the native side should see.
struct PageText {
  std::string script;
  std::string expected;
};

PageText pageTextOf(const std::vector<std::uint16_t>& units) {
  PageText text{"String.fromCharCode(", {}};
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i > 0) text.script += ",";
    text.script += std::to_string(units[i]);
    bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      platform::appendUtf8(
          text.expected, 0x10000 + ((char32_t(units[i]) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      text.script += "," + std::to_string(units[++i]);
    } else if (high || low) {
      platform::appendUtf8(text.expected, 0xFFFD);
    } else {
      platform::appendUtf8(text.expected, units[i]);
    }
  }
  text.script += ")";
  return text;
}

void echo(FuzzedDataProvider& input) {
  std::vector<std::uint16_t> units;
  std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 32);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    // Mostly surrogates and their neighbours, where the trouble lies.
    units.push_back(input.ConsumeBool()
                        ? input.ConsumeIntegralInRange<std::uint16_t>(0xD7FE, 0xE001)
                        : input.ConsumeIntegral<std::uint16_t>());
  }
  PageText text = pageTextOf(units);
  std::string key = input.ConsumeRandomLengthString(8);
  Json extra = Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
  if (extra.is_discarded()) extra = nullptr;

  // The arguments: the text, an object holding it, and the extra value.
  Json shape = Json::array({0, Json::object({{"k", 0}}), extra});
  if (fuzzing::nestingOf(shape) > deepestArgumentLiteral()) return;
  forgetHeard();
  std::string args = "[" + text.script + ", {" + bridge::jsStringLiteral(key) + ": " + text.script +
                     "}, " + extra.dump(-1, ' ', true, Json::error_handler_t::replace) + "]";
  std::string id = exec(fuzzing::kEchoService, "echo", args);
  fuzzing::app().runUntilIdle();
  Json answers = checkAnswersHeard(id, args);
  fuzzing::check(answers.is_array() && answers.size() == 1, "the echo answers once", args);
  if (std::string refusal = tooDeepRefusal(shape); !refusal.empty()) {
    fuzzing::check(answers[0]["ok"] == false && answers[0]["message"] == refusal,
                   "arguments too deep for JSON get the documented refusal", answers.dump());
    return;
  }
  fuzzing::check(answers[0]["ok"] == true, "the echo is not refused", answers.dump());
  Json echoed = Json::parse(answers[0]["message"].get<std::string>(), nullptr, false);
  fuzzing::check(echoed.is_array() && echoed.size() == 3, "the echo holds the arguments",
                 answers.dump());
  fuzzing::check(echoed[0] == text.expected, "a page text arrives, lone surrogates as U+FFFD",
                 echoed.dump());
  fuzzing::check(
      echoed[1].is_object() && echoed[1].size() == 1 && echoed[1].begin().value() == text.expected,
      "a text inside an object arrives the same way", echoed.dump());
}

void execAny(FuzzedDataProvider& input) {
  static const char* const services[] = {"ALPay",      "EasemobIM", "UMShare",   "APPStore",
                                         "PushPlugin", "Echo",      "NoSuchOne", ""};
  static const char* const actions[] = {"pay",      "login",      "logout",
                                        "send",     "share",      "open",
                                        "register", "unregister", "setApplicationIconBadgeNumber",
                                        "echo",     "nothing",    ""};
  std::string service =
      input.ConsumeBool() ? input.PickValueInArray(services) : input.ConsumeRandomLengthString(12);
  std::string action =
      input.ConsumeBool() ? input.PickValueInArray(actions) : input.ConsumeRandomLengthString(12);
  // The page's texts are Unicode; other bytes never reach the bridge as they are.
  if (reachesOut(service) || !platform::isValidUtf8(service) || !platform::isValidUtf8(action)) {
    return;
  }
  std::string args = input.ConsumeRemainingBytesAsString();
  Json parsed = Json::parse(args, nullptr, false);
  if (parsed.is_discarded()) parsed = args;
  if (fuzzing::nestingOf(parsed) > deepestArgumentLiteral()) return;
  forgetHeard();
  std::string id =
      exec(service, action, parsed.dump(-1, ' ', true, Json::error_handler_t::replace));
  fuzzing::app().runUntilIdle();
  Json command = {{"service", service}, {"action", action}, {"args", parsed}};
  std::string refusal = tooDeepRefusal(parsed);
  if (refusal.empty()) refusal = refusalOf(command);
  auto results = resultsFor(id);
  Json heard = checkAnswersHeard(id, shown(command));
  if (!refusal.empty()) {
    fuzzing::check(
        results.size() == 1 && !answerOf(results[0]).ok && answerOf(results[0]).message == refusal,
        "a refused command gets its documented answer once", shown(command));
    fuzzing::check(heard[0]["ok"] == false && heard[0]["message"] == refusal,
                   "the error callback gets the refusal's text", shown(command));
  } else {
    checkRan(results, shown(command));
  }
  fuzzing::check(results.size() <= 1, "a command is answered at most once on the spot",
                 shown(command));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      postRaw(input.ConsumeRemainingBytesAsString());
      break;
    case 1:
      echo(input);
      break;
    default:
      execAny(input);
      break;
  }
  return 0;
}
