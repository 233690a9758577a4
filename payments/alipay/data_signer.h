// The interface of order signers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace alipay {

class DataSigner {
 public:
  virtual ~DataSigner() = default;
  // The name of the signature algorithm, as the order's sign_type carries it.
  virtual std::string algorithmName() const = 0;
  // The signature text of `text`, or nothing when signing fails.
  virtual std::optional<std::string> signString(std::string_view text) const = 0;
};

}  // namespace alipay
