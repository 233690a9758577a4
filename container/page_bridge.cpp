/*
 * Turns each message the page posts under "hybrid" into a command with a fresh callback id, hands
 * that id back to the page at once, and runs the command on a later pass of the main thread, where
 * it is either refused or sent to a plug-in action found through the two lookups and the shared
 * registry. Results, from a plug-in through sendResult or from the bridge's own refusals, reach
 * the page by evaluating window.hybrid.__deliver with the id and the message as script string
 * literals. The alive_ token lets queued work do nothing once the bridge is destroyed.
 */
#include "container/page_bridge.h"

#include <exception>

#include "bridge/js_string.h"
#include "bridge/page_call.h"
#include "container/plugin.h"
#include "container/plugin_registry.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "platform/trace_text.h"
#include "platform/web_view.h"

namespace container {
namespace {

// Non-ASCII characters travel as \u escapes so the native side reads exact UTF-16.
constexpr const char* kPageScript = R"JS(
(function () {
  var callbacks = {};
  function exec(success, error, service, action, args) {
    var message;
    try {
      message = JSON.stringify({ service: service, action: action,
                                 args: args === undefined ? [] : args });
    } catch (e) {
      message = JSON.stringify({ service: String(service), action: String(action),
                                 invalid: 'the arguments cannot be sent: ' + e.message });
    }
    function unitEscape(unit) {
      return '\\u' + ('0000' + unit.charCodeAt(0).toString(16)).slice(-4);
    }
    // A lone surrogate has no UTF-8 form: it travels as U+FFFD, as any other page text does.
    message = message.replace(/[\ud800-\udbff][\udc00-\udfff]|[\u007f-\uffff]/g, function (c) {
      if (c.length === 2) return unitEscape(c.charAt(0)) + unitEscape(c.charAt(1));
      return unitEscape(c >= '\ud800' && c <= '\udfff' ? '\ufffd' : c);
    });
    var id = __native.postMessage('hybrid', message);
    callbacks[id] = { success: success, error: error };
    return id;
  }
  function waiting(id) {
    return Object.prototype.hasOwnProperty.call(callbacks, id) ? callbacks[id] : null;
  }
  function deliver(id, status, message) {
    var entry = waiting(id);
    if (!entry) return;
    delete callbacks[id];
    var callback = status === 1 ? entry.success : entry.error;
    if (typeof callback === 'function') callback(message);
  }
  // What deliver would reach, asked before it runs: 'callback', 'no function' or 'no entry'.
  function reach(id, status) {
    var entry = waiting(id);
    if (!entry) return 'no entry';
    var callback = status === 1 ? entry.success : entry.error;
    return typeof callback === 'function' ? 'callback' : 'no function';
  }
  window.hybrid = { exec: exec, __deliver: deliver, __reach: reach };
})();
)JS";

}  // namespace

PageBridge::PageBridge(platform::WebView& webView, PluginLookup lookup, ClassLookup classForService)
    : webView_(webView), lookup_(std::move(lookup)), classForService_(std::move(classForService)) {
  // Whatever receive returns is what __native.postMessage gives the page's exec as the command's
  // id.
  webView_.addMessageHandler("hybrid",
                             [this](const std::string& message) { return receive(message); });
}

const char* PageBridge::pageScript() {
  return kPageScript;
}

std::string PageBridge::receive(const std::string& message) {
  bridge::PluginCommand command;
  // With exceptions off, bad JSON gives a discarded value instead of throwing; that value is not
  // an object, so it is refused as one.
  platform::Json json = platform::Json::parse(message, nullptr, false);
  std::string problem;
  if (!json.is_object()) {
    problem = "Invalid command: not a JSON object";
  } else {
    auto text = [&](const char* key) {
      auto it = json.find(key);
      return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    command.className = text("service");
    command.methodName = text("action");
    auto args = json.find("args");
    // The page's exec sets "invalid" only when JSON.stringify threw, and this check comes first,
    // so that message wins even when the service and the action are fine.
    if (json.contains("invalid")) {
      problem = "Invalid command: " + text("invalid");
    } else if (command.className.empty() || command.methodName.empty()) {
      problem = "Invalid command: the service and the action must be non-empty texts";
    } else if (args == json.end() || !args->is_array()) {
      problem = "Invalid command: the arguments must be a list";
    } else {
      command.arguments = std::move(*args);
    }
  }
  // The id ends in '#' and the counter's digits, which hold no '#': that '#' is the id's last, so
  // the counter can be read back from any id and no two calls share one, whatever the names hold.
  command.callbackId = (command.className.empty() ? "Command" : command.className) + "#" +
                       std::to_string(nextCallback_++);
  // The id is copied before the command moves into the task. The first message for the service
  // "Echo" gets "Echo#1"; a message whose service is missing or not a text gets "Command#1".
  std::string callbackId = command.callbackId;
  std::weak_ptr<int> alive = alive_;
  // Refusals are deferred too: exec stores its callbacks only after postMessage returns, so an
  // answer given inside this call would find no entry. The weak token makes the task a no-op if
  // the bridge has been destroyed before it runs.
  platform::runOnMainThread([this, alive, command = std::move(command), problem] {
    if (alive.expired()) return;
    if (!problem.empty()) {
      deliver(bridge::PluginResult::error(problem), command.callbackId);
    } else {
      run(command);
    }
  });
  return callbackId;
}

void PageBridge::run(const bridge::PluginCommand& command) {
  platform::trace("command", platform::quotedText(command.callbackId) + " " + command.className +
                                 "." + command.methodName);
  // When no plug-in comes back, the class lookup tells a service mapped to a class the application
  // lacks apart from one not mapped at all.
  std::shared_ptr<Plugin> plugin = lookup_(command.className);
  if (!plugin) {
    auto mapped = classForService_(command.className);
    deliver(bridge::PluginResult::error(mapped ? missingClassMessage(command.className, *mapped)
                                               : "No plug-in is mapped to the service '" +
                                                     command.className + "'"),
            command.callbackId);
    return;
  }
  // Actions are looked up under the plug-in's own class name, and the action name must match
  // exactly. A class that is missing from the registry refuses every action, just like an unknown
  // one.
  const PluginClass* pluginClass = PluginRegistry::shared().find(plugin->className());
  const PluginAction* action = nullptr;
  if (pluginClass) {
    auto it = pluginClass->actions.find(command.methodName);
    if (it != pluginClass->actions.end()) action = &it->second;
  }
  if (action == nullptr) {
    deliver(bridge::PluginResult::error("The service '" + command.className + "' has no action '" +
                                        command.methodName + "'"),
            command.callbackId);
    return;
  }
  // A plug-in's fault must not take the process down with it. What a plug-in answers is its
  // own affair (some never answer), so nothing is sent for it.
  try {
    (*action)(*plugin, command);
  } catch (const std::exception& e) {
    // Only logged: the page gets no answer, so its callbacks for this id keep waiting.
    platform::log("Action " + command.className + "." + command.methodName +
                  " failed: " + e.what());
  }
}

void PageBridge::sendResult(const bridge::PluginResult& result, const std::string& callbackId) {
  std::weak_ptr<int> alive = alive_;
  // Only queues the work, so plug-ins may call this from any thread. The task holds its own copies
  // of the result and the id, and the result is dropped if the bridge is gone by then.
  platform::runOnMainThread([this, alive, result, callbackId] {
    if (!alive.expired()) deliver(result, callbackId);
  });
}

void PageBridge::deliver(const bridge::PluginResult& result, const std::string& callbackId) {
  // Both the id and the message enter the script as string literals, so any text in them stays
  // data; a missing message becomes null. Status 1 reaches the success callback, any other the
  // error one.
  std::string id = bridge::jsStringLiteral(callbackId);
  std::string status = std::to_string(result.status);
  // The check is made only while tracing, because it evaluates a script of its own on the page.
  if (platform::traceIsOn()) {
    std::string line = platform::quotedText(callbackId) + " status " + status + " " +
                       (result.message ? platform::quotedText(*result.message) : "null");
    // Asked before delivering, so the line comes before whatever the callback itself does.
    if (auto unheard = whyUnheard(id, result.status)) {
      line += " (reaches nothing: " + *unheard + ")";
    }
    platform::trace("result", line);
  }
  std::string message =
      result.message ? bridge::jsStringLiteral(*result.message) : std::string("null");
  // The "window.hybrid &&" guard turns delivery to a page without the bridge script into a no-op.
  webView_.evaluate("window.hybrid && window.hybrid.__deliver(" + id + ", " + status + ", " +
                    message + ");");
}

// The id must already be a script literal. The try also covers a page that has no window.hybrid.
std::string PageBridge::reachOf(const std::string& idLiteral, int status) {
  // A fault of the page's here is no fault of the answer's: it must not show as a page error.
  return webView_
      .evaluate("(function () { try { return window.hybrid.__reach(" + idLiteral + ", " +
                std::to_string(status) + "); } catch (e) { return 'no entry'; } })()")
      .text;
}

bool PageBridge::pageAwaits(const std::string& callbackId) {
  // Asks with the success status only: __reach answers "no entry" just when no entry exists,
  // whatever the status.
  return bridge::hasPage(webView_) &&
         reachOf(bridge::jsStringLiteral(callbackId), bridge::kStatusOk) != "no entry";
}

std::optional<std::string> PageBridge::whyUnheard(const std::string& idLiteral, int status) {
  // Checked first, so no script runs when the view has no page.
  if (!bridge::hasPage(webView_)) return "no page is loaded";
  std::string reach = reachOf(idLiteral, status);
  if (reach == "callback") return std::nullopt;
  if (reach == "no function") {
    return std::string("the page gave no ") + (status == bridge::kStatusOk ? "success" : "error") +
           " function for it";
  }
  // Anything else, "no entry" or an unexpected answer, ends here.
  return std::string(
      "no callback waits for this id; it was answered already, or its page has gone");
}

void PageBridge::runOnBackgroundQueue(std::function<void()> work) {
  platform::Process::current().backgroundQueue().post(std::move(work));
}

}  // namespace container
