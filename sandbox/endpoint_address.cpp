// The setting is read with the platform's URL parser, libcurl's, the one the client itself uses.
#include "sandbox/endpoint_address.h"

#include <charconv>
#include <string_view>

#include "platform/host_routes.h"
#include "platform/url.h"

namespace sandbox {

std::optional<EndpointAddress> endpointAddressOf(const std::string& hostSetting) {
  // A user, path, query or fragment would make the URL name more than a host and port.
  constexpr std::string_view kBeyondHostAndPort("/?#@\\\0", 6);
  if (hostSetting.find_first_of(kBeyondHostAndPort) != std::string::npos) return std::nullopt;
  auto url = platform::parseUrl("https://" + hostSetting + "/");
  if (!url || !platform::isPlainHostName(url->host)) return std::nullopt;
  EndpointAddress address{url->host, 0};
  if (!url->port.empty()) {
    const std::string& port = url->port;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (error != std::errc() || end != port.data() + port.size() || address.port < 1 ||
        address.port > 65535) {
      return std::nullopt;
    }
  }
  return address;
}

}  // namespace sandbox
