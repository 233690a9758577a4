// Stand-in of the WeChat client library.
//
// Does: keeps the application id registered last in this run.
#pragma once

#include <optional>
#include <string>

namespace clients {

class WeChatLibrary {
 public:
  static WeChatLibrary& shared();

  // Registers the application id (with a description); answers true.
  bool registerAppId(const std::string& appId, const std::string& description);
  // The id registered last in this run, if any.
  const std::optional<std::string>& registeredAppId() const { return appId_; }

 private:
  std::optional<std::string> appId_;
};

}  // namespace clients
