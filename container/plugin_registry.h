// Plug-in classes by name: how to make one and which page actions it has.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bridge/plugin_command.h"
#include "container/plugin.h"

namespace container {

using PluginAction = std::function<void(Plugin&, const bridge::PluginCommand&)>;

struct PluginClass {
  std::function<std::shared_ptr<Plugin>()> make;
  std::map<std::string, PluginAction> actions;
};

// Said, to the page and in the log, of a service whose mapped class was never added.
std::string missingClassMessage(const std::string& serviceName, const std::string& className);

class PluginRegistry {
 public:
  static PluginRegistry& shared();

  void add(const std::string& className, PluginClass pluginClass);
  // None when no class of that name was added.
  const PluginClass* find(const std::string& className) const;

  // Adds class T, whose page actions are methods taking one command.
  template <class T>
  void addClass(
      const std::string& className,
      std::initializer_list<std::pair<const char*, void (T::*)(const bridge::PluginCommand&)>>
          actions) {
    PluginClass pluginClass;
    pluginClass.make = [] { return std::make_shared<T>(); };
    for (const auto& entry : actions) {
      auto method = entry.second;
      pluginClass.actions[entry.first] = [method](Plugin& plugin,
                                                  const bridge::PluginCommand& command) {
        (static_cast<T&>(plugin).*method)(command);
      };
    }
    add(className, std::move(pluginClass));
  }

 private:
  std::map<std::string, PluginClass> classes_;
};

}  // namespace container
