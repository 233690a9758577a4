// One call from the page: callback id, service name, action name and the argument list,
// read by position.
#pragma once

#include <cstddef>
#include <string>

#include "platform/json.h"

namespace bridge {

struct PluginCommand {
  std::string callbackId;
  std::string className;   // the service name the page used
  std::string methodName;  // the action
  platform::Json arguments = platform::Json::array();

  // The argument at `index`, or null when the list is shorter.
  const platform::Json& argumentAt(std::size_t index) const;
};

}  // namespace bridge
