// Universally unique identifiers.
#pragma once

#include <string>

namespace platform {

// A new random UUID as 36 characters: upper-case hexadecimal in groups 8-4-4-4-12.
std::string uuidString();

}  // namespace platform
