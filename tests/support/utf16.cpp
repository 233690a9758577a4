/*
 * Converts UTF-8 text to UTF-16 bytes in a chosen byte order with iconv, optionally prefixed by a
 * byte-order mark.
 */
#include "tests/support/utf16.h"

#include <iconv.h>

#include <memory>

namespace testing_support {

std::optional<std::string> utf16Of(std::string_view utf8, Utf16Order order, bool byteOrderMark) {
  bool big = order == Utf16Order::bigEndian;
  iconv_t converter = iconv_open(big ? "UTF-16BE" : "UTF-16LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Closes the converter on every return path.
  std::unique_ptr<void, decltype(&iconv_close)> closer(converter, &iconv_close);
  // Every UTF-8 byte gives at most two UTF-16 bytes.
  std::string out(2 * utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* next = out.data();
  std::size_t outLeft = out.size();
  // Invalid or truncated UTF-8 makes iconv fail, giving nullopt.
  if (iconv(converter, &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // Trim the unused tail; a 4-byte emoji becomes a 4-byte surrogate pair, leaving 4 of 8 bytes
  // unused.
  out.resize(out.size() - outLeft);
  if (byteOrderMark) out.insert(0, big ? "\xFE\xFF" : "\xFF\xFE", 2);
  return out;
}

}  // namespace testing_support
