/*
 * Gives the Screen shared within the current process.
 */
#include "platform/screen.h"

#include "platform/process.h"

namespace platform {

Screen& Screen::main() {
  return Process::current().shared<Screen>();
}

}  // namespace platform
