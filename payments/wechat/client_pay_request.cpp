/*
 * Builds the text that the client pay request signs. It fills the format's placeholders, in order,
 * with the request fields, the decimal timestamp and the API key.
 */
#include "payments/wechat/client_pay_request.h"

#include "bridge/page_call.h"

namespace wechat {

std::string payRequestSignatureText(const clients::WeChatPayRequest& request,
                                    const std::string& apiKey) {
  return bridge::fillFormat(
      "appid=%@&noncestr=%@&package=%@&partnerid=%@&prepayid=%@&timestamp=%@&key=%@",
      {request.openId, request.nonce, request.package, request.partnerId, request.prepayId,
       std::to_string(request.timestamp), apiKey});
}

}  // namespace wechat
