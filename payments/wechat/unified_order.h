// WeChat Pay's unified order: its signature text and its XML document.
#pragma once

#include <string>

namespace wechat {

struct UnifiedOrder {
  std::string appId;
  std::string body;
  std::string mchId;
  std::string nonceStr;
  std::string notifyUrl;
  std::string outTradeNo;
  std::string totalFee;
};

// "appid=..&body=..&mch_id=..&nonce_str=..&notify_url=..&out_trade_no=..&total_fee=..
// &trade_type=APP&key=<apiKey>", values raw, empty values kept. Holds the key: never log it.
std::string unifiedOrderSignatureText(const UnifiedOrder& order, const std::string& apiKey);
// "<xml>" then the nine elements in the signature's order with "sign" last, then "</xml>",
// without white space; values escaped as XML text.
std::string unifiedOrderXml(const UnifiedOrder& order, const std::string& sign);

}  // namespace wechat
