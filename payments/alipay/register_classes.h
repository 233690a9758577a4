// The classes of this folder that the application makes by name.
#pragma once

namespace alipay {

void registerClasses();

}  // namespace alipay
