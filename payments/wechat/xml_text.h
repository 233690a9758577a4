// Values written as XML text in the documents sent to WeChat Pay.
#pragma once

#include <string>
#include <string_view>

namespace wechat {

// "&", "<" and ">" as entity references. Raw, a value holding "&" or "<" would make the
// document ill-formed; the provider reads the escaped value back as the raw one, which is what
// the signature covers.
std::string escapeXmlText(std::string_view value);

}  // namespace wechat
