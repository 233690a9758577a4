// Digest and HTTP helpers of the WeChat Pay request handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wechat {

class WXUtil {
 public:
  WXUtil() = delete;

  // The same text as MD5String: MD5 of the UTF-8 bytes up to the first zero byte, 32
  // upper-case hex digits.
  static std::string md5(std::string_view text);
  // SHA-1 of all of the text's UTF-8 bytes, 40 lower-case hex digits.
  static std::string sha1(std::string_view text);
  // Sends `data` as a text/xml body with `method` to `url`, ignoring cached answers, within
  // 5 seconds; the answer's body whatever its status, none when no answer arrived.
  static std::optional<std::string> httpSend(const std::string& url, const std::string& method,
                                             const std::string& data);
};

}  // namespace wechat
