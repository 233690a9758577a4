// Texts written into page code. Every value that native code puts inside a JavaScript string
// literal goes through here, so the page receives it unchanged whatever it holds.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// The text escaped for use between quotes of either kind: backslash, both quotes, control
// characters, U+2028 and U+2029 as escapes; characters beyond U+FFFF as surrogate pairs;
// bytes that are not UTF-8 become U+FFFD.
std::string escapeJsString(std::string_view utf8);
// The text as a double-quoted JavaScript string literal.
std::string jsStringLiteral(std::string_view utf8);

}  // namespace bridge
