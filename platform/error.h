// An error as the platform reports it: a domain, a code and a text for people.
#pragma once

#include <string>

namespace platform {

struct Error {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
};

}  // namespace platform
