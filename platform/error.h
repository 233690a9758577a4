// An error as the platform reports it: a domain, a code and a text for people.
#pragma once

#include <string>

namespace platform {

// Codes of the URL loading domain that the web view reports for a page it cannot load.
inline constexpr int kErrorUnsupportedUrl = -1002;  // a URL it does not load, such as about:blank
inline constexpr int kErrorPageNotFound = -1100;    // a file URL with no file

struct Error {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
};

}  // namespace platform
