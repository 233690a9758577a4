// The container's configuration file, "config.json" in the bundle:
//
//   { "startPage": "index.html",
//     "plugins": { "<service name>": "<plug-in class>", ... } }
//
// The start page is a file of the bundle's "www" folder. Service names are matched without
// regard to case.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace container {

struct ContainerConfig {
  std::string startPage = "index.html";
  std::map<std::string, std::string> pluginClasses;  // lower-case service name to class

  // The plug-in class mapped to a service name, if any.
  std::optional<std::string> classForService(const std::string& serviceName) const;
};

// Reads the configuration of a bundle; a missing or malformed file gives the defaults
// (no plug-ins) and a log line.
ContainerConfig loadContainerConfig(const std::filesystem::path& bundle);

}  // namespace container
