// The Alipay authorisation info string: every pair always present, defaults for unset fields.
#include "payments/alipay/auth_v2_info.h"

#include <cstddef>
#include <string_view>

namespace alipay {
namespace {

// Characters, not bytes: UTF-8 continuation bytes do not start a character.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text) {
    // Bytes of the form 10xxxxxx only continue a character, so "é" (C3 A9) counts once.
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool isValidId(const APAuthV2Info::Text& id) {
  // An unset id fails, as does one of 16 bytes but fewer characters.
  return id && characterCount(*id) == 16;
}

}  // namespace

std::optional<std::string> APAuthV2Info::description() const {
  // Each getter takes the lock on its own, so a setter running between these reads can leave the
  // text mixing old and new fields.
  Text appID = this->appID();
  if (!isValidId(appID)) return std::nullopt;
  Text pid = this->pid();
  if (!isValidId(pid)) return std::nullopt;

  // The pairs keep this order, so the text always starts app_id="…"&pid="…".
  const std::pair<std::string_view, std::string> pairs[] = {
      {"app_id", *appID},
      {"pid", *pid},
      {"apiname", apiName().value_or("com.alipay.account.auth")},
      {"app_name", appName().value_or("mc")},
      {"biz_type", bizType().value_or("openservice")},
      {"product_id", productID().value_or("WAP_FAST_LOGIN")},
      {"scope", scope().value_or("kuaijie")},
      {"target_id", targetID().value_or("20141225xxxx")},
      {"auth_type", authType().value_or("AUTHACCOUNT")},
      {"sign_date", signDate().value_or("2014-12-25 00:00:00")},
      {"service", service().value_or("mobile.securitypay.pay")},
  };
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out.append(key).append("=\"").append(value).append("\"");
  }
  return out;
}

}  // namespace alipay
