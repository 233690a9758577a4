/*
 * Keeps the process-wide table of plug-in classes: add stores a class under its name, replacing
 * any earlier one, and find returns a pointer into the table.
 */
#include "container/plugin_registry.h"

#include "platform/process.h"

namespace container {

std::string missingClassMessage(const std::string& serviceName, const std::string& className) {
  // The page bridge sends this as its error answer when a service is mapped to a class that is
  // missing from the registry.
  return "The service '" + serviceName + "' is mapped to the class '" + className +
         "', which this application does not have";
}

PluginRegistry& PluginRegistry::shared() {
  return platform::Process::current().shared<PluginRegistry>();
}

void PluginRegistry::add(const std::string& className, PluginClass pluginClass) {
  classes_[className] = std::move(pluginClass);
}

const PluginClass* PluginRegistry::find(const std::string& className) const {
  auto it = classes_.find(className);
  return it == classes_.end() ? nullptr : &it->second;
}

}  // namespace container
