// The route table lives in the process, so a new run of the application starts without one.
#include "platform/host_routes.h"

#include <curl/curl.h>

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

std::optional<ConnectToList> connectToList() {
  ConnectToList list;
  if (!Process::exists()) return list;
  auto& table = Process::current().shared<ProcessRoutes>();
  std::lock_guard lock(table.mutex);
  for (const auto& route : table.routes) {
    std::string entry = route.host + ":" + std::to_string(route.port) + ":" + route.address + ":" +
                        std::to_string(route.addressPort);
    curl_slist* next = curl_slist_append(list.get(), entry.c_str());
    if (next == nullptr) return std::nullopt;
    list.release();
    list.reset(next);
  }
  return list;
}

}  // namespace platform
