/*
 * Reads the bundle's config.json into a ContainerConfig, storing service names lower-cased so that
 * classForService, which lower-cases its argument too, matches them without regard to case.
 */
#include "container/container_config.h"

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/json.h"
#include "platform/system_log.h"

namespace container {
std::optional<std::string> ContainerConfig::classForService(const std::string& serviceName) const {
  auto it = pluginClasses.find(platform::lowercaseAscii(serviceName));
  if (it == pluginClasses.end()) return std::nullopt;
  return it->second;
}

ContainerConfig loadContainerConfig(const std::filesystem::path& bundle) {
  ContainerConfig config;
  auto path = bundle / "config.json";
  auto text = platform::readFile(path);
  platform::Json json = text ? platform::Json::parse(*text, nullptr, false) : platform::Json();
  // A missing file and any text that does not parse to a JSON object both give the defaults.
  if (!json.is_object()) {
    platform::log("Container configuration missing or malformed: " + path.string());
    return config;
  }
  if (auto start = json.find("startPage"); start != json.end() && start->is_string()) {
    config.startPage = start->get<std::string>();
  }
  if (auto plugins = json.find("plugins"); plugins != json.end() && plugins->is_object()) {
    // Non-string classes are skipped; names that differ only in case keep the class of whichever
    // is visited last.
    for (const auto& [service, className] : plugins->items()) {
      if (className.is_string()) {
        config.pluginClasses[platform::lowercaseAscii(service)] = className.get<std::string>();
      }
    }
  }
  return config;
}

}  // namespace container
