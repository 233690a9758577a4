// The classes of this folder that the application makes by name.
#pragma once

namespace push {

void registerClasses();

}  // namespace push
