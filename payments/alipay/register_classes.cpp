#include "payments/alipay/register_classes.h"

namespace alipay {

void registerClasses() {}

}  // namespace alipay
