#include "push/register_classes.h"

namespace push {

void registerClasses() {}

}  // namespace push
