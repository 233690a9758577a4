// Texts that a page writes as literals and native code must give back equal: characters
// beyond the BMP, which the page's engine keeps as surrogate pairs.
#pragma once

namespace testing_support {

inline constexpr const char* kTextsBeyondTheBmp[] = {
    "\xF0\x9F\x98\x80",  // an emoji
    "\xF0\xA0\x80\x80",  // U+20000, CJK Extension B
    // with ASCII and a lone U+FFFD; split so that the "b" is no hex digit of the escape
    ("a\xF0\x9F\x98\x80"
     "b \xEF\xBF\xBD c"),
};

}  // namespace testing_support
