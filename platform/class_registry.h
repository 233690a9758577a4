// Classes made by name, as the platform's runtime makes the application delegate from its
// class name and the container makes plug-ins from the names in its configuration.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace platform {

template <class Base, class... Args>
class ClassRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Base>(Args...)>;

  void add(const std::string& className, Factory factory) {
    factories_[className] = std::move(factory);
  }
  bool contains(const std::string& className) const { return factories_.count(className) > 0; }
  // None when no class of that name was added.
  std::shared_ptr<Base> make(const std::string& className, Args... args) const {
    auto it = factories_.find(className);
    if (it == factories_.end()) return nullptr;
    return it->second(std::forward<Args>(args)...);
  }

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace platform
