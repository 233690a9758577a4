// The WeChat Pay amount: yuan from the page, fen in the order.
#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace wechat {

// The amount's value in yuan: a number as it is, a text by its leading decimal number (after
// white space; 0 when it has none). Anything else counts as 0.
double amountInYuan(const platform::Json& amount);
// Yuan times 100.0, written as "%.0f" does: nearest integer, halves to even. None when the
// product is not a finite number (an amount beyond the double range, or one that overflows
// when multiplied): such a fee would read "inf" or "nan".
std::optional<std::string> totalFeeInFen(double yuan);

}  // namespace wechat
