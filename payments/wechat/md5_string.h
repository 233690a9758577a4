// The text digest of the WeChat Pay plug-in.
#pragma once

#include <string>
#include <string_view>

namespace wechat {

// MD5 of the text's UTF-8 bytes up to its first zero byte, as 32 upper-case hex digits.
std::string MD5String(std::string_view text);

}  // namespace wechat
