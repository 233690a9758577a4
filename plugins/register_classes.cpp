#include "plugins/register_classes.h"

namespace plugins {

void registerClasses() {}

}  // namespace plugins
