// The client pay request's signature text.
#pragma once

#include <string>

#include "clients/wechat_library.h"

namespace wechat {

// "appid=..&noncestr=..&package=..&partnerid=..&prepayid=..&timestamp=..&key=<apiKey>", from
// the request's open id, nonce, package, partner id, prepay id and timestamp, values raw.
// Holds the key: never log it.
std::string payRequestSignatureText(const clients::WeChatPayRequest& request,
                                    const std::string& apiKey);

}  // namespace wechat
