#include "container/container_config.h"

#include <algorithm>
#include <cctype>

#include "platform/file_io.h"
#include "platform/json.h"
#include "platform/system_log.h"

namespace container {
namespace {
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}  // namespace

std::optional<std::string> ContainerConfig::classForService(const std::string& serviceName) const {
  auto it = pluginClasses.find(lowered(serviceName));
  if (it == pluginClasses.end()) return std::nullopt;
  return it->second;
}

ContainerConfig loadContainerConfig(const std::filesystem::path& bundle) {
  ContainerConfig config;
  auto path = bundle / "config.json";
  auto text = platform::readFile(path);
  platform::Json json = text ? platform::Json::parse(*text, nullptr, false) : platform::Json();
  if (!json.is_object()) {
    platform::log("Container configuration missing or malformed: " + path.string());
    return config;
  }
  if (auto start = json.find("startPage"); start != json.end() && start->is_string()) {
    config.startPage = start->get<std::string>();
  }
  if (auto plugins = json.find("plugins"); plugins != json.end() && plugins->is_object()) {
    for (const auto& [service, className] : plugins->items()) {
      if (className.is_string()) {
        config.pluginClasses[lowered(service)] = className.get<std::string>();
      }
    }
  }
  return config;
}

}  // namespace container
