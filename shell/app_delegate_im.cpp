// Incoming IM messages to the page: text and image messages become one call of the page's
// window.EasemobIM.receive in the main web view.
#include <string>

#include "bridge/js_string.h"
#include "bridge/page_call.h"
#include "platform/system_log.h"
#include "shell/app_delegate.h"

namespace shell {
namespace {

constexpr const char* kTextCall =
    "window.EasemobIM.receive instanceof Function && "
    "window.EasemobIM.receive(\"%@\",\"%@\",\"%@\",\"%@\");";
constexpr const char* kImageCall =
    "window.EasemobIM.receive instanceof Function && "
    "window.EasemobIM.receive(\"%@\",\"%@\",%@,\"%@\");";
constexpr const char* kImagePayload =
    "{thumb:{url:\"%@\",width:%@,height:%@},origin:{url:\"%@\",width:%@,height:%@}}";

}  // namespace

void AppDelegate::didReceiveImMessage(const clients::ImMessage& message) {
  using bridge::escapeJsString;
  const clients::ImMessageBody* body = message.bodies.empty() ? nullptr : &message.bodies.front();
  // Every quoted value is escaped so the page gets it unchanged, whatever it holds.
  std::string sender = escapeJsString(message.sender);
  std::string timestamp = escapeJsString(std::to_string(message.timestamp));
  std::string kind;
  std::string script;
  if (body != nullptr && body->type == clients::ImMessageBody::kText) {
    kind = "txt";
    script = bridge::fillFormat(kTextCall, {sender, kind, escapeJsString(body->text), timestamp});
  } else if (body != nullptr && body->type == clients::ImMessageBody::kImage) {
    kind = "img";
    std::string payload = bridge::fillFormat(
        kImagePayload,
        {escapeJsString(body->thumbnailRemotePath),
         bridge::roundedDecimal(body->thumbnailSize.width),
         bridge::roundedDecimal(body->thumbnailSize.height), escapeJsString(body->remotePath),
         bridge::roundedDecimal(body->size.width), bridge::roundedDecimal(body->size.height)});
    script = bridge::fillFormat(kImageCall, {sender, kind, payload, timestamp});
  }
  platform::log("didReceiveImMessage kind " + kind);
  if (!script.empty() && viewController_) bridge::callPage(viewController_->webView(), script);
}

}  // namespace shell
