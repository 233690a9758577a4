// The prepay id in WeChat Pay's unified-order answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wechat {

// The expression whose "$1" over the whole answer (dot-all) gives the prepay id.
inline constexpr std::string_view kPrepayIdPattern = ".*?<prepay_id><!\\[CDATA\\[(.*?)\\]\\].*";

// What kPrepayIdPattern gives, found by one forward scan: the content of the first CDATA
// section that directly follows a "<prepay_id>" tag, up to the first "]]" after its start.
// None when no such section is opened, or none is closed by "]]".
std::optional<std::string> prepayIdOf(std::string_view answer);

}  // namespace wechat
