/*
 * Looks up a command's argument by position, answering a shared static null when the list is
 * shorter or is not an array.
 */
#include "bridge/plugin_command.h"

namespace bridge {

const platform::Json& PluginCommand::argumentAt(std::size_t index) const {
  static const platform::Json null;
  if (!arguments.is_array() || index >= arguments.size()) return null;
  return arguments[index];
}

}  // namespace bridge
