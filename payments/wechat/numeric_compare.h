// Text ordering in which runs of decimal digits compare by their value ("a9" before "a10")
// and everything else by character code, case-sensitively.
#pragma once

#include <string_view>

namespace wechat {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int numericCompare(std::string_view a, std::string_view b);

}  // namespace wechat
