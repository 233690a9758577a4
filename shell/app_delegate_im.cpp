// Incoming IM messages to the page (not passed on yet).
#include "shell/app_delegate.h"

namespace shell {

void AppDelegate::didReceiveImMessage(const clients::ImMessage&) {}

}  // namespace shell
