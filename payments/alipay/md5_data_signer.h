// A stand-in signer that names its algorithm "MD5" and signs every text with the empty text.
#pragma once

#include "payments/alipay/data_signer.h"

namespace alipay {

class MD5DataSigner : public DataSigner {
 public:
  // "MD5".
  std::string algorithmName() const override { return "MD5"; }
  // The empty text, whatever the text.
  std::optional<std::string> signString(std::string_view) const override { return std::string(); }
};

}  // namespace alipay
