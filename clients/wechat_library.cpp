#include "clients/wechat_library.h"

#include "platform/process.h"
#include "platform/trace.h"

namespace clients {

WeChatLibrary& WeChatLibrary::shared() {
  return platform::Process::current().shared<WeChatLibrary>();
}

bool WeChatLibrary::registerAppId(const std::string& appId, const std::string& description) {
  appId_ = appId;
  platform::trace("wechat", "registerAppId " + appId + " (" + description + ")");
  return true;
}

}  // namespace clients
