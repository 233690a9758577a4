// UTF-16 copies of UTF-8 texts, for checking that a document reads the same in either form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

enum class Utf16Order { littleEndian, bigEndian };

// The text in UTF-16 of that byte order, led by the byte-order mark when asked; none when the
// text is not valid UTF-8.
std::optional<std::string> utf16Of(std::string_view utf8, Utf16Order order, bool byteOrderMark);

}  // namespace testing_support
