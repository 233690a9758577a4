// The classes of this folder that the application makes by name.
#pragma once

namespace plugins {

void registerClasses();

}  // namespace plugins
