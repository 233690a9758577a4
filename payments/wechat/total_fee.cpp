#include "payments/wechat/total_fee.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "bridge/page_call.h"

namespace wechat {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the decimal number at the start of `text`: sign, digits with an optional
// fraction, optional exponent. Zero when there is none.
std::size_t leadingNumberLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

double amountInYuan(const platform::Json& amount) {
  if (amount.is_number()) return amount.get<double>();
  if (!amount.is_string()) return 0;
  std::string_view text = amount.get_ref<const std::string&>();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  std::size_t length = leadingNumberLength(text);
  if (length == 0) return 0;
  // Only the checked prefix reaches strtod, so it cannot read hex, "inf" or "nan".
  std::string number(text.substr(0, length));
  return std::strtod(number.c_str(), nullptr);
}

std::optional<std::string> totalFeeInFen(double yuan) {
  double fen = yuan * 100.0;
  if (!std::isfinite(fen)) return std::nullopt;
  return bridge::roundedDecimal(fen);
}

}  // namespace wechat
