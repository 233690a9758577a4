/*
 * Writes a text in a quoted, one-line form that follows JSON's string syntax, and reads it back
 * with the JSON parser. quotedText uses appendLineEscape for every control character.
 */
#include "platform/trace_text.h"

#include <cstdio>

#include "platform/json.h"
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
      // An invalid byte becomes U+FFFD, so the text read back is not byte for byte the same as
      // such an input.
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

std::optional<ReadQuotedText> readQuotedText(std::string_view line) {
  if (line.empty() || line.front() != '"') return std::nullopt;
  for (std::size_t i = 1; i < line.size(); ++i) {
    // Skipping the character after a backslash keeps an escaped quote from ending the text; for
    // example `"a\"b" x` stops at index 5 and gives length 6.
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      // Written as JSON writes a string, so JSON reads it back.
      auto value = Json::parse(line.substr(0, i + 1), nullptr, false);
      if (!value.is_string()) return std::nullopt;
      return ReadQuotedText{value.get<std::string>(), i + 1};
    }
  }
  return std::nullopt;
}

}  // namespace platform
