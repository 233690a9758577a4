// ASCII-only text helpers for protocol texts (schemes, names, header names).
#pragma once

#include <string>

namespace platform {

// The text with A to Z turned into a to z; every other byte unchanged.
std::string lowercaseAscii(std::string text);

}  // namespace platform
