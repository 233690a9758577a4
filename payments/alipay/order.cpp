// The Alipay order string. Its bytes are signed, so keys, order and quoting are fixed.
#include "payments/alipay/order.h"

#include <string_view>
#include <utility>

namespace alipay {
namespace {

void appendPair(std::string& out, std::string_view separator, std::string_view key,
                std::string_view value) {
  out.append(separator).append(key).append("=\"").append(value).append("\"");
}

}  // namespace

std::string Order::description() const {
  const std::pair<std::string_view, const Text*> fields[] = {
      {"seller_id", &seller_},
      {"out_trade_no", &tradeNO_},
      {"subject", &productName_},
      {"body", &productDescription_},
      {"total_fee", &amount_},
      {"notify_url", &notifyURL_},
      {"service", &service_},
      {"payment_type", &paymentType_},
      {"_input_charset", &inputCharset_},
      {"it_b_pay", &itBPay_},
      {"show_url", &showUrl_},
      {"sign_date", &rsaDate_},
      {"app_id", &appID_},
  };
  std::string out;
  // Only the partner pair goes without "&", so an order without a partner starts with "&".
  if (partner_) appendPair(out, "", "partner", *partner_);
  for (const auto& [key, value] : fields) {
    if (*value) appendPair(out, "&", key, **value);
  }
  if (extraParams_) {
    for (const auto& [key, value] : *extraParams_) appendPair(out, "&", key, value);
  }
  return out;
}

}  // namespace alipay
