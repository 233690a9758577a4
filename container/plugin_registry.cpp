#include "container/plugin_registry.h"

#include "platform/process.h"

namespace container {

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
