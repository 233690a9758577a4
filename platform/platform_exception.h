// The platform raising: the one kind of exception that platform pieces throw, and only where
// the device's own calls raise (image decoding, photo-album saving when told to). Callers that
// must survive it catch this type; the system's own code throws nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class PlatformException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
