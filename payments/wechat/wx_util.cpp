// WXUtil over the shared digest text and the platform's HTTP client.
#include "payments/wechat/wx_util.h"

#include <chrono>

#include "payments/wechat/digest_hex.h"
#include "payments/wechat/md5_string.h"
#include "platform/http_client.h"

namespace wechat {

// Delegates, so the handler's signatures match MD5String's upper-case output.
std::string WXUtil::md5(std::string_view text) {
  return MD5String(text);
}

std::string WXUtil::sha1(std::string_view text) {
  // Lower-case hex, unlike md5's upper case.
  return digestHex(DigestKind::sha1, text, HexCase::lower);
}

std::optional<std::string> WXUtil::httpSend(const std::string& url, const std::string& method,
                                            const std::string& data) {
  platform::HttpRequest request;
  request.method = method;
  request.url = url;
  // Both a text/xml content type and a separate "charset" header are sent.
  request.headers = {{"Content-Type", "text/xml"}, {"charset", "UTF-8"}};
  request.body = data;
  request.timeout = std::chrono::seconds(5);
  request.ignoreCachedAnswers = true;
  auto response = platform::sendSynchronousRequest(request);
  // A missing response is the only case that gives none. Any status, error statuses included,
  // returns the body, which is moved out.
  if (!response) return std::nullopt;
  return std::move(response->body);
}

}  // namespace wechat
