// Texts between native code (UTF-8) and the page's script engine, which keeps a string as its
// UTF-16 code units, each written as UTF-8: a character beyond U+FFFF is two three-byte
// sequences, one for each surrogate (CESU-8). A text pushed in any other form is not the
// string the same text written in a page script gives, and the two do not compare equal.
// Only the encoding: nothing here touches the engine itself.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Native text in the engine's form; each byte that is not UTF-8 becomes U+FFFD, as the
// JavaScript string escaper does.
std::string utf8ToEngineText(std::string_view utf8);
// Engine text as UTF-8: surrogate pairs joined, a lone surrogate as U+FFFD, every other byte
// as it stands.
std::string engineTextToUtf8(std::string_view text);

}  // namespace platform
