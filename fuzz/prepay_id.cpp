// The prepay id scan agrees with the unified order's regular expression wherever the
// expression finishes (it may give up at its match limit).
#include <optional>
#include <string>

#include "fuzz/support/fuzz_app.h"
#include "payments/wechat/prepay_id.h"
#include "platform/regex.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view answer = fuzzing::textOf(data, size);
  std::optional<std::string> scanned = wechat::prepayIdOf(answer);
  // The expression works on UTF-8 text only.
  if (!platform::isValidUtf8(answer)) return 0;
  auto replaced =
      platform::replaceMatches(answer, wechat::kPrepayIdPattern, "$1", {.dotAll = true});
  if (!replaced.text) return 0;
  // Without a match the expression leaves the answer as it was; with one, $1 is shorter.
  if (scanned) {
    fuzzing::check(*replaced.text == *scanned, "the scan gives the expression's $1",
                   *replaced.text + "\n" + *scanned);
  } else {
    fuzzing::check(*replaced.text == answer, "no id where the expression matches nothing",
                   *replaced.text);
  }
  return 0;
}
