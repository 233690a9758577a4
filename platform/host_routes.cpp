// The route table lives in the process, so a new run of the application starts without one.
#include "platform/host_routes.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/ascii.h"
#include "platform/process.h"

namespace platform {
namespace {

bool isPort(int port) {
  return port >= 1 && port <= 65535;
}

struct ProcessRoutes {
  std::mutex mutex;
  std::vector<HostRoute> routes;
};

// The list libcurl itself would read: the first of these that is set and not empty.
std::string environmentNoProxy() {
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string noProxyWith(const std::vector<HostRoute>& routes) {
  std::string list = environmentNoProxy();
  // libcurl reads "*" as every host only when it stands alone.
  if (list == "*") return list;
  for (const auto& route : routes) {
    if (!list.empty()) list += ',';
    list += route.host;
  }
  return list;
}

}  // namespace

// Anything else could break curl's "HOST:PORT:ADDRESS:PORT" entries or name another host.
bool isPlainHostName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

bool addHostRoute(const HostRoute& route) {
  if (!Process::exists() || !isPlainHostName(route.host) || !isPlainHostName(route.address) ||
      !isPort(route.port) || !isPort(route.addressPort)) {
    return false;
  }
  auto& table = Process::current().shared<ProcessRoutes>();
  std::lock_guard lock(table.mutex);
  for (auto& known : table.routes) {
    if (known.port == route.port && lowercaseAscii(known.host) == lowercaseAscii(route.host)) {
      known = route;
      return true;
    }
  }
  table.routes.push_back(route);
  return true;
}

void ConnectToListRelease::operator()(curl_slist* list) const {
  curl_slist_free_all(list);
}

std::optional<CurlRoutes> curlRoutes() {
  CurlRoutes result;
  if (!Process::exists()) return result;
  auto& table = Process::current().shared<ProcessRoutes>();
  std::lock_guard lock(table.mutex);
  if (table.routes.empty()) return result;
  for (const auto& route : table.routes) {
    std::string entry = route.host + ":" + std::to_string(route.port) + ":" + route.address + ":" +
                        std::to_string(route.addressPort);
    curl_slist* next = curl_slist_append(result.connectTo.get(), entry.c_str());
    if (next == nullptr) return std::nullopt;
    result.connectTo.release();
    result.connectTo.reset(next);
  }
  result.noProxy = noProxyWith(table.routes);
  return result;
}

}  // namespace platform
