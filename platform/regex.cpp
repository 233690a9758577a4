// Replacement over pcre2_substitute with a global match and an output buffer that grows to
// the length PCRE2 asks for.
#include "platform/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

std::string errorText(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// PCRE2 wants a real pointer even for an empty range.
PCRE2_SPTR unitsOf(std::string_view text) {
  return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

}  // namespace

RegexReplacement replaceMatches(std::string_view text, std::string_view pattern,
                                std::string_view replacementTemplate, RegexOptions options) {
  std::uint32_t compileOptions = PCRE2_UTF | PCRE2_UCP;
  if (options.dotAll) compileOptions |= PCRE2_DOTALL;
  int compileError = 0;
  PCRE2_SIZE errorOffset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(
      unitsOf(pattern), pattern.size(), compileOptions, &compileError, &errorOffset, nullptr));
  if (!code) {
    return {std::nullopt, errorText(compileError) + " at offset " + std::to_string(errorOffset)};
  }

  // Room for the text and some growth; PCRE2 tells the exact need when that is too little.
  std::vector<PCRE2_UCHAR> output(text.size() + text.size() / 2 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = output.size();
    int rc = pcre2_substitute(code.get(), unitsOf(text), text.size(), 0,
                              PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr,
                              nullptr, unitsOf(replacementTemplate), replacementTemplate.size(),
                              output.data(), &length);
    if (rc >= 0) {
      return {std::string(reinterpret_cast<const char*>(output.data()), length), {}};
    }
    if (rc != PCRE2_ERROR_NOMEMORY) return {std::nullopt, errorText(rc)};
    // The length now counts the terminating zero as well.
    output.resize(length);
  }
  return {std::nullopt, errorText(PCRE2_ERROR_NOMEMORY)};
}

}  // namespace platform
