// The order string is the documented concatenation of the fields that are set; percent-encoding
// keeps each unreserved byte, writes every other one as "%XX", and decodes back.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>

#include "fuzz/support/fuzz_app.h"
#include "payments/alipay/order.h"
#include "platform/url.h"
#include "platform/utf8.h"

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void checkPercentEncoding(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string expected;
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      expected += static_cast<char>(c);
    } else {
      expected += {'%', kHex[c >> 4], kHex[c & 0x0F]};
    }
  }
  std::string encoded = platform::percentEncode(text);
  // The detail is built only for a failure: it costs more than the check.
  if (encoded != expected) {
    fuzzing::check(false, "unreserved bytes as they are, every other one as %XX",
                   encoded + "\n" + expected);
  }
  if (platform::isValidUtf8(text)) {
    fuzzing::check(platform::percentDecodeUtf8(encoded) == std::optional<std::string>(text),
                   "percent-encoded text decodes back", encoded);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  using Setter = void (alipay::Order::*)(std::string);
  struct Field {
    const char* key;
    Setter set;
  };
  // The documented key order; the partner pair alone goes without "&".
  const Field fields[] = {
      {"partner", &alipay::Order::setPartner},
      {"seller_id", &alipay::Order::setSeller},
      {"out_trade_no", &alipay::Order::setTradeNO},
      {"subject", &alipay::Order::setProductName},
      {"body", &alipay::Order::setProductDescription},
      {"total_fee", &alipay::Order::setAmount},
      {"notify_url", &alipay::Order::setNotifyURL},
      {"service", &alipay::Order::setService},
      {"payment_type", &alipay::Order::setPaymentType},
      {"_input_charset", &alipay::Order::setInputCharset},
      {"it_b_pay", &alipay::Order::setItBPay},
      {"show_url", &alipay::Order::setShowUrl},
      {"sign_date", &alipay::Order::setRsaDate},
      {"app_id", &alipay::Order::setAppID},
  };
  alipay::Order order;
  std::string expected;
  for (const auto& field : fields) {
    if (!input.ConsumeBool()) continue;
    std::string value = input.ConsumeRandomLengthString(64);
    // Setting twice keeps the latter value.
    if (input.ConsumeBool()) (order.*field.set)("earlier");
    (order.*field.set)(value);
    if (std::string(field.key) != "partner") expected += "&";
    expected += std::string(field.key) + "=\"" + value + "\"";
    checkPercentEncoding(value);
  }
  fuzzing::check(order.description() == expected, "the order string is the concatenation",
                 order.description() + "\n" + expected);
  checkPercentEncoding(input.ConsumeRemainingBytesAsString());
  return 0;
}
