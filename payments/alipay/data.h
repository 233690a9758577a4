// Raw bytes as the payment code passes them around (decoded Base64, signatures).
#pragma once

#include <cstdint>
#include <vector>

namespace alipay {

using Data = std::vector<std::uint8_t>;

}  // namespace alipay
