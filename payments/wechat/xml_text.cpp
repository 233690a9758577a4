/*
 * Escapes the three markup characters of a value one byte at a time. Quotes and all other bytes,
 * non-ASCII UTF-8 included, pass through unchanged.
 */
#include "payments/wechat/xml_text.h"

namespace wechat {

std::string escapeXmlText(std::string_view value) {
  std::string out;
  // The output is at least as long as the input, since each byte yields one or more.
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace wechat
