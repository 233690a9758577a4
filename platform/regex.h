// Regular-expression replacement over PCRE2: every match of a pattern in a text is replaced
// by a template. Patterns and texts are UTF-8 and matched character by character.
//
// Template syntax (PCRE2's): "$1" or "${1}" inserts group 1, "$0" the whole match, "$$" a
// dollar sign; every other character stands for itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct RegexOptions {
  // A dot also matches line breaks.
  bool dotAll = false;
};

struct RegexReplacement {
  // The new text (the text unchanged when nothing matched); none on error.
  std::optional<std::string> text;
  // What went wrong (compile error, match limit exceeded, bad template, invalid UTF-8).
  std::string error;
};

RegexReplacement replaceMatches(std::string_view text, std::string_view pattern,
                                std::string_view replacementTemplate, RegexOptions options = {});

}  // namespace platform
