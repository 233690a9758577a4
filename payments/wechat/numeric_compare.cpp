// The numeric text comparison.
#include "payments/wechat/numeric_compare.h"

namespace wechat {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Compares two digit runs by value; runs of any length, so no integer overflow.
int compareDigitRuns(std::string_view a, std::string_view b) {
  auto significant = [](std::string_view run) {
    size_t zeros = run.find_first_not_of('0');
    return zeros == std::string_view::npos ? std::string_view() : run.substr(zeros);
  };
  std::string_view x = significant(a);
  std::string_view y = significant(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  int order = x.compare(y);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

int numericCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      if (int order = compareDigitRuns(a.substr(i, endA - i), b.substr(j, endB - j))) return order;
      i = endA;
      j = endB;
      continue;
    }
    // UTF-8 bytes compared unsigned keep the order of the characters' code points.
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace wechat
