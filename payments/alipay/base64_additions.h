// Base64 for byte data: a lenient decoder that skips what is outside the alphabet, and an
// encoder with optional line breaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "payments/alipay/data.h"

namespace alipay {

// The bytes of a Base64 text, read leniently: a text with characters outside ASCII gives
// empty data; bytes outside the alphabet are ignored; the first "=" ends the decoding
// (flushing one byte for one or two pending values, two for three); an unfinished last group
// without a pad is dropped.
Data initWithBase64EncodedString(std::string_view text);
// New data from a Base64 text, by initWithBase64EncodedString.
Data dataWithBase64EncodedString(std::string_view text);

// Standard padded Base64 of the bytes; with `lineLength` above 0 a line feed follows each
// group of four characters that brings the line to `lineLength` or more, so lines hold the
// smallest multiple of 4 that is at least `lineLength`, and a full last line ends with a
// line feed.
std::string base64EncodingWithLineLength(const Data& data, std::uint32_t lineLength);
// The same without line breaks.
std::string base64Encoding(const Data& data);

}  // namespace alipay
