// The classes of this folder that the application makes by name.
#pragma once

namespace wechat {

void registerClasses();

}  // namespace wechat
