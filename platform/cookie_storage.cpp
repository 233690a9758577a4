/*
 * Gives the cookie storage kept shared by the current process.
 */
#include "platform/cookie_storage.h"

#include "platform/process.h"

namespace platform {

CookieStorage& CookieStorage::shared() {
  return Process::current().shared<CookieStorage>();
}

}  // namespace platform
