// The setting is read with libcurl's URL parser, the one the client itself uses.
#include "sandbox/endpoint_address.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <string_view>

#include "platform/host_routes.h"

namespace sandbox {
namespace {

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<std::string> partOf(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

std::optional<EndpointAddress> endpointAddressOf(const std::string& hostSetting) {
  // A user, path, query or fragment would make the URL name more than a host and port.
  constexpr std::string_view kBeyondHostAndPort("/?#@\\\0", 6);
  if (hostSetting.find_first_of(kBeyondHostAndPort) != std::string::npos) return std::nullopt;
  Url url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, ("https://" + hostSetting + "/").c_str(), 0) !=
                  CURLUE_OK) {
    return std::nullopt;
  }
  auto host = partOf(url.get(), CURLUPART_HOST);
  if (!host || !platform::isPlainHostName(*host)) return std::nullopt;
  EndpointAddress address{*host, 0};
  if (auto port = partOf(url.get(), CURLUPART_PORT)) {
    auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), address.port);
    if (error != std::errc() || end != port->data() + port->size() || address.port < 1 ||
        address.port > 65535) {
      return std::nullopt;
    }
  }
  return address;
}

}  // namespace sandbox
