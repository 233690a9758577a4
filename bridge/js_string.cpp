#include "bridge/js_string.h"

#include "platform/utf8.h"

namespace bridge {
namespace {
void appendUnitEscape(std::string& out, unsigned unit) {
  static const char digits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}
}  // namespace

std::string escapeJsString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t start = pos;
    auto cp = platform::nextUtf8(utf8, pos);
    // nextUtf8 must move pos past bad bytes even when it returns nothing, or this loop would never
    // end.
    if (!cp) {
      appendUnitEscape(out, 0xFFFD);
      continue;
    }
    switch (*cp) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (*cp < 0x20 || *cp == 0x7F || *cp == 0x2028 || *cp == 0x2029) {
          appendUnitEscape(out, *cp);
        } else if (*cp > 0xFFFF) {
          auto [high, low] = platform::surrogatesOf(*cp);
          appendUnitEscape(out, high);
          appendUnitEscape(out, low);
        } else {
          // The code point's original bytes are copied as they stand.
          out.append(utf8.substr(start, pos - start));
        }
    }
  }
  return out;
}

std::string jsStringLiteral(std::string_view utf8) {
  return "\"" + escapeJsString(utf8) + "\"";
}

}  // namespace bridge
