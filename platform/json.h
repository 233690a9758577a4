// The one structured value type of the system: page arguments, dictionaries, launch options.
// Insertion order is kept, so a dictionary yields its keys in the order they were added.
#pragma once

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

}  // namespace platform
