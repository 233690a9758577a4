// How trace lines show texts, so that each traced event stays one line of a transcript and a
// reader can tell exactly what a text holds.
//
// A quoted text is written as JSON writes a string: between double quotes, with `\"`, `\\` and
// the control characters escaped (`\n`, `\t`, `\u001b`, ...), and beyond JSON also DEL, the
// C1 controls (U+0080 to U+009F), U+2028 and U+2029; every other character as it is, so an
// emoji shows as itself. A byte that is not UTF-8 shows as U+FFFD.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string quotedText(std::string_view text);

struct ReadQuotedText {
  std::string text;
  std::size_t length = 0;  // of its quoted form
};
// The quoted text at the start of `line` read back, and how many bytes its quoted form takes;
// none when the line does not start with one.
std::optional<ReadQuotedText> readQuotedText(std::string_view line);

// Appends the escape of a character that would break or hide in a line (the control
// characters, U+2028, U+2029), as a quoted text writes it; false for any other character.
bool appendLineEscape(std::string& out, char32_t c);

}  // namespace platform
