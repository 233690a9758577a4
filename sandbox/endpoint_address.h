// Where a deployment's endpoint host setting ("name" or "name:port") points, read the way the
// HTTPS client reads it in "https://<setting>/...".
#pragma once

#include <optional>
#include <string>

namespace sandbox {

struct EndpointAddress {
  std::string host;  // a DNS name or an IPv4 address text
  int port = 0;      // 0 when the setting names none
};

// None unless the setting is a host of letters, digits, ".", "-" and "_", optionally followed
// by ":" and a port from 1 to 65535, and nothing else.
std::optional<EndpointAddress> endpointAddressOf(const std::string& hostSetting);

}  // namespace sandbox
