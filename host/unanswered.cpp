#include "host/unanswered.h"

#include <map>
#include <set>
#include <utility>

#include "clients/alipay_library.h"
#include "container/plugin_registry.h"
#include "host/app_access.h"
#include "host/transcript.h"
#include "push/push_plugin.h"

namespace host {
namespace {

using Notes = std::map<std::pair<std::string, std::string>, std::string>;

// Plug-in class and action to what happens instead of an answer now.
const Notes& laterOrNever() {
  static const Notes notes = {
      {{"ALPay", "pay"},
       "this action never answers; the payment's end comes as window.Payment.callback('ALPay', "
       "status)"},
      {{"APPStore", "open"}, "this action never answers; it only opens the store page"},
      {{"UMShare", "share"},
       "this action never answers; it only opens the share sheet, and the page hears nothing of "
       "how the share ends"},
      {{"CDVImgDownloader", "downloadWithUrl"},
       "this action answers only when content was downloaded"},
      {{"EasemobIM", "login"}, "this action answers when the log-in ends"},
      {{"PushPlugin", "register"},
       "this action answers when the device token or the registration error arrives"},
  };
  return notes;
}

// The same, for a call the action refused before handing it on.
const Notes& refusedNotes() {
  static const Notes notes = {
      {{"ALPay", "pay"},
       "this action never answers, and this call handed nothing to the Alipay library, so no "
       "window.Payment.callback('ALPay', status) will come either; the reason is in the system "
       "log (--show-log)"},
  };
  return notes;
}

// The same, for a call whose answer a later call took over.
const Notes& replacedNotes() {
  static const Notes notes = {
      {{"PushPlugin", "register"},
       "this call will never be answered: a later push command took its place, and the device "
       "token or the registration error goes to that one"},
  };
  return notes;
}

const std::string* noteIn(const Notes& notes, const std::pair<std::string, std::string>& key) {
  auto it = notes.find(key);
  return it == notes.end() ? nullptr : &it->second;
}

// Callback ids of ALPay pay commands that handed nothing to the library. Main thread only.
std::set<std::string>& alipayPaysHandingNothing() {
  static std::set<std::string> ids;
  return ids;
}

// Whether the call reached the library is read from the library's own count after the action
// ends, however it ends.
class AlipayHandOverCheck {
 public:
  explicit AlipayHandOverCheck(std::string callbackId)
      : callbackId_(std::move(callbackId)), before_(clients::AlipayLibrary::shared().payCount()) {}
  ~AlipayHandOverCheck() {
    if (clients::AlipayLibrary::shared().payCount() == before_) {
      alipayPaysHandingNothing().insert(callbackId_);
    }
  }
  AlipayHandOverCheck(const AlipayHandOverCheck&) = delete;
  AlipayHandOverCheck& operator=(const AlipayHandOverCheck&) = delete;

 private:
  std::string callbackId_;
  int before_;
};

// Whether the command is a push command that the push plug-in no longer answers: it answers
// only the latest one.
bool replacedPushCommand(container::HybridViewController& controller, const std::string& service,
                         const std::string& callbackId) {
  if (controller.config().classForService(service) != "PushPlugin") return false;
  // Made already: the command itself was run by it.
  auto plugin = std::dynamic_pointer_cast<push::PushPlugin>(controller.pluginForService(service));
  return plugin && plugin->callbackId() != callbackId;
}

}  // namespace

std::string unansweredNote(const std::string& call, const std::string& pluginClass,
                           Unanswered what) {
  std::string note = "(no answer yet to " + call;
  if (what == Unanswered::kPageGone) {
    return note + " — the page that asked has gone, so no answer to this call reaches a page)";
  }
  auto dot = call.rfind('.');
  if (dot != std::string::npos) {
    std::pair<std::string, std::string> key{pluginClass, call.substr(dot + 1)};
    const std::string* text = nullptr;
    if (what == Unanswered::kHandedNothing) text = noteIn(refusedNotes(), key);
    if (what == Unanswered::kReplaced) text = noteIn(replacedNotes(), key);
    if (text == nullptr) text = noteIn(laterOrNever(), key);
    if (text != nullptr) note += " — " + *text;
  }
  return note + ")";
}

void watchAlipayHandOvers() {
  // Callback ids start again with each process.
  alipayPaysHandingNothing().clear();
  auto& registry = container::PluginRegistry::shared();
  const container::PluginClass* alipay = registry.find("ALPay");
  if (alipay == nullptr) return;
  container::PluginClass watched = *alipay;
  auto pay = watched.actions.find("pay");
  if (pay == watched.actions.end()) return;
  pay->second = [original = pay->second](container::Plugin& plugin,
                                         const bridge::PluginCommand& command) {
    AlipayHandOverCheck check(command.callbackId);
    original(plugin, command);
  };
  registry.add("ALPay", std::move(watched));
}

void reportUnansweredCommands() {
  for (const auto& command : takeUnansweredCommands()) {
    std::string pluginClass;
    Unanswered what = Unanswered::kUsual;
    if (alipayPaysHandingNothing().erase(command.callbackId) > 0) what = Unanswered::kHandedNothing;
    auto dot = command.call.rfind('.');
    auto* delegate = appDelegate();
    if (dot != std::string::npos && delegate != nullptr && delegate->viewController()) {
      auto& controller = *delegate->viewController();
      std::string service = command.call.substr(0, dot);
      pluginClass = controller.config().classForService(service).value_or("");
      if (replacedPushCommand(controller, service, command.callbackId)) {
        what = Unanswered::kReplaced;
      }
      if (!controller.pageAwaits(command.callbackId)) what = Unanswered::kPageGone;
    }
    printNote("    " + unansweredNote(command.call, pluginClass, what));
  }
}

}  // namespace host
