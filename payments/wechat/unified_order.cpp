/*
 * Builds the two texts of a unified order from one UnifiedOrder: the signature text with raw
 * values and the key appended, and the XML body with escaped values and the signature. Both list
 * the fields in ascending key order, with trade_type fixed to "APP".
 */
#include "payments/wechat/unified_order.h"

#include "bridge/page_call.h"
#include "payments/wechat/xml_text.h"

namespace wechat {
namespace {

// The element name is written as given; only the value is escaped.
std::string element(const char* name, const std::string& value) {
  return std::string("<") + name + ">" + escapeXmlText(value) + "</" + name + ">";
}

}  // namespace

std::string unifiedOrderSignatureText(const UnifiedOrder& order, const std::string& apiKey) {
  return bridge::fillFormat(
      "appid=%@&body=%@&mch_id=%@&nonce_str=%@&notify_url=%@&out_trade_no=%@&total_fee=%@"
      "&trade_type=APP&key=%@",
      {order.appId, order.body, order.mchId, order.nonceStr, order.notifyUrl, order.outTradeNo,
       order.totalFee, apiKey});
}

std::string unifiedOrderXml(const UnifiedOrder& order, const std::string& sign) {
  return "<xml>" + element("appid", order.appId) + element("body", order.body) +
         element("mch_id", order.mchId) + element("nonce_str", order.nonceStr) +
         element("notify_url", order.notifyUrl) + element("out_trade_no", order.outTradeNo) +
         element("total_fee", order.totalFee) + "<trade_type>APP</trade_type>" +
         element("sign", sign) + "</xml>";
}

}  // namespace wechat
