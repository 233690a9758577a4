#include "payments/wechat/register_classes.h"

namespace wechat {

void registerClasses() {}

}  // namespace wechat
