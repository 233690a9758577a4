#include "platform/trace_text.h"

#include <cstdio>

#include "platform/utf8.h"

namespace platform {

bool appendLineEscape(std::string& out, char32_t c) {
  switch (c) {
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    default:
      break;
  }
  bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
  if (!control) return false;
  char escape[7];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
  out += escape;
  return true;
}

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    auto c = nextUtf8(text, pos);
    if (!c) {
      appendUtf8(out, 0xFFFD);
    } else if (*c == '"' || *c == '\\') {
      out += '\\';
      out += static_cast<char>(*c);
    } else if (!appendLineEscape(out, *c)) {
      out.append(text.substr(start, pos - start));
    }
  }
  return out + "\"";
}

}  // namespace platform
