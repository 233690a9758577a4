// A parameter set of the WeChat Pay request handler: key texts to value texts, one value per
// key, iterated in the order the keys were first added.
#pragma once

#include <string>

#include "platform/json.h"

namespace wechat {

using ParameterSet = nlohmann::ordered_map<std::string, std::string>;

}  // namespace wechat
