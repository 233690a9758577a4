// A scan in place of the expression: the expression backtracks over every unclosed section
// and fails on large answers, the scan reads each byte at most twice.
#include "payments/wechat/prepay_id.h"

namespace wechat {

std::optional<std::string> prepayIdOf(std::string_view answer) {
  constexpr std::string_view kOpening = "<prepay_id><![CDATA[";
  std::size_t opening = answer.find(kOpening);
  if (opening == std::string_view::npos) return std::nullopt;
  std::size_t start = opening + kOpening.size();
  // A later opening's content starts later still, so if this one is never closed, none is.
  std::size_t end = answer.find("]]", start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(answer.substr(start, end - start));
}

}  // namespace wechat
