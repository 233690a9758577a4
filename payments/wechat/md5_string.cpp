// MD5String over the shared digest text.
#include "payments/wechat/md5_string.h"

#include "payments/wechat/digest_hex.h"

namespace wechat {

std::string MD5String(std::string_view text) {
  // The text is digested as a C string would be: a zero byte ends it.
  return digestHex(DigestKind::md5, text.substr(0, text.find('\0')), HexCase::upper);
}

}  // namespace wechat
