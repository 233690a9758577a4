// The prepay id scan agrees with the unified order's regular expression wherever the
// expression finishes (it may give up at its match limit), on any bytes: the expression reads
// UTF-8 only, so bytes that are not UTF-8 are shown to it as characters one for one.
#include <optional>
#include <string>

#include "fuzz/support/fuzz_app.h"
#include "payments/wechat/prepay_id.h"
#include "platform/regex.h"
#include "platform/utf8.h"

namespace {

// Each byte as the character of its number. The expression names only ASCII, which stays as
// it is, so it matches these characters where it would match the bytes.
std::string charactersOf(std::string_view bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (unsigned char byte : bytes) platform::appendUtf8(text, byte);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view answer = fuzzing::textOf(data, size);
  std::optional<std::string> scanned = wechat::prepayIdOf(answer);
  const bool utf8 = platform::isValidUtf8(answer);
  auto shown = [utf8](std::string_view bytes) {
    return utf8 ? std::string(bytes) : charactersOf(bytes);
  };
  // The expression matches nothing without its opening, however long it would take to say so.
  if (answer.find("<prepay_id><![CDATA[") == std::string_view::npos) {
    fuzzing::check(!scanned, "no id without the opening the expression needs");
    return 0;
  }
  const std::string text = shown(answer);
  auto replaced = platform::replaceMatches(text, wechat::kPrepayIdPattern, "$1", {.dotAll = true});
  if (!replaced.text) return 0;
  // Without a match the expression leaves the answer as it was; with one, $1 is shorter.
  if (scanned) {
    fuzzing::check(*replaced.text == shown(*scanned), "the scan gives the expression's $1",
                   *replaced.text + "\n" + *scanned);
  } else {
    fuzzing::check(*replaced.text == text, "no id only where the expression matches nothing",
                   *replaced.text);
  }
  return 0;
}
