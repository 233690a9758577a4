// The JavaScript string escaper: for any UTF-8 text, the escaped literal evaluated in the page
// engine gives back the exact text, between double quotes, between single quotes and as the
// argument of a function call.
#include <string>

#include "bridge/js_string.h"
#include "fuzz/support/fuzz_app.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::textOf(data, size);
  if (!platform::isValidUtf8(text)) return 0;
  std::string escaped = bridge::escapeJsString(text);
  platform::Json values =
      fuzzing::pageValue("[\"" + escaped + "\", '" + escaped + "', (function (s) { return s; })(" +
                         bridge::jsStringLiteral(text) + ")]");
  fuzzing::check(values.is_array() && values.size() == 3, "the literals evaluate", escaped);
  for (const auto& value : values) {
    fuzzing::check(value.is_string() && value.get<std::string>() == text,
                   "the page gets the exact text back", escaped);
  }
  return 0;
}
