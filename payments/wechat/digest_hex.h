// Message digests written as hexadecimal text, the one piece behind every digest text of the
// WeChat Pay code.
#pragma once

#include <string>
#include <string_view>

namespace wechat {

enum class DigestKind { md5, sha1 };
enum class HexCase { upper, lower };

// The digest of exactly these bytes, two digits per byte in digest order; empty only when
// OpenSSL cannot digest.
std::string digestHex(DigestKind kind, std::string_view bytes, HexCase hexCase);

}  // namespace wechat
