#include "host/unanswered.h"

#include <map>
#include <utility>

#include "host/app_access.h"
#include "host/transcript.h"

namespace host {
namespace {

// Plug-in class and action to what happens instead of an answer now.
const std::map<std::pair<std::string, std::string>, std::string>& laterOrNever() {
  static const std::map<std::pair<std::string, std::string>, std::string> notes = {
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

}  // namespace

std::string unansweredNote(const std::string& call, const std::string& pluginClass) {
  std::string note = "(no answer yet to " + call;
  auto dot = call.rfind('.');
  if (dot != std::string::npos) {
    auto it = laterOrNever().find({pluginClass, call.substr(dot + 1)});
    if (it != laterOrNever().end()) note += " — " + it->second;
  }
  return note + ")";
}

void reportUnansweredCommands() {
  for (const auto& command : takeUnansweredCommands()) {
    std::string pluginClass;
    auto dot = command.call.rfind('.');
    auto* delegate = appDelegate();
    if (dot != std::string::npos && delegate != nullptr && delegate->viewController()) {
      auto mapped =
          delegate->viewController()->config().classForService(command.call.substr(0, dot));
      pluginClass = mapped.value_or("");
    }
    printNote("    " + unansweredNote(command.call, pluginClass));
  }
}

}  // namespace host
