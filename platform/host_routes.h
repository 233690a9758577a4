// Where the HTTP client connects for a host and port, in place of what name resolution gives:
// the current process's own hosts-file entries, which may also move the port. Requests keep
// their URL, so TLS still checks the peer's certificate against the host named in it.
//
// A routed host is connected directly, never through a proxy the environment names (a proxy
// would look the name up itself, as it does despite a hosts-file entry); every other host keeps
// following the environment's proxy settings as libcurl reads them. libcurl's no_proxy list
// knows names only, so a routed name is connected directly on every port and with the names
// under it ("x.pay.sandbox.test" beside "pay.sandbox.test").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct curl_slist;

namespace platform {

struct HostRoute {
  std::string host;  // as a URL names it: a DNS name or an IPv4 address text
  int port = 0;      // the URL's port, or its scheme's default
  std::string address;
  int addressPort = 0;
};

// True for a name a route may carry: letters, digits, ".", "-" and "_", at least one.
bool isPlainHostName(std::string_view name);

// Adds the route for `route.host` and `route.port` to the current process, replacing one it
// had; false (nothing changed) without a process, for a host or address other than letters,
// digits, ".", "-" and "_", or for a port outside 1 to 65535.
bool addHostRoute(const HostRoute& route);

struct ConnectToListRelease {
  void operator()(curl_slist* list) const;
};
using ConnectToList = std::unique_ptr<curl_slist, ConnectToListRelease>;

// The current process's routes in libcurl's terms, read at one moment.
struct CurlRoutes {
  ConnectToList connectTo;  // for CURLOPT_CONNECT_TO; empty when there are no routes
  // For CURLOPT_NOPROXY, which replaces the environment's no_proxy: that list with every routed
  // host added. None when there are no routes, so that the environment alone decides.
  std::optional<std::string> noProxy;
};

// None when memory ran out.
std::optional<CurlRoutes> curlRoutes();

}  // namespace platform
