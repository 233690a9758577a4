// PEM text around a key body given as Base64, as the signer and the verifier write it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace alipay {

// "-----BEGIN <label>-----\n", the body without its CR and LF characters in lines of
// `lineLength` (each followed by a line feed, so a body filling its last line leaves an empty
// line), a line feed, then "-----END <label>-----" without a line feed after it.
std::string pemBlock(std::string_view label, std::string_view body, std::size_t lineLength);

}  // namespace alipay
