// The interface of signature verifiers.
#pragma once

#include <string>
#include <string_view>

namespace alipay {

class DataVerifier {
 public:
  virtual ~DataVerifier() = default;
  // The name of the signature algorithm.
  virtual std::string algorithmName() const = 0;
  // Whether `signature` (Base64 text) is a valid signature of `text`.
  virtual bool verifyString(std::string_view text, std::string_view signature) const = 0;
};

}  // namespace alipay
