// UUID texts: shape, version and freshness.
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The test takes 100 ids. Each must be 36 characters with hyphens at 8, 13, 18 and 23 and
// uppercase hex elsewhere; the set check requires no repeats among them.
TEST(UuidString, IsARandomUpperCaseUuidInFiveGroups) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = platform::uuidString();
    SCOPED_TRACE(id);
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t at = 0; at < id.size(); ++at) {
      if (at == 8 || at == 13 || at == 18 || at == 23) {
        EXPECT_EQ(id[at], '-');
      } else {
        EXPECT_TRUE(std::string("0123456789ABCDEF").find(id[at]) != std::string::npos);
      }
    }
    EXPECT_EQ(id[14], '4');  // random version
    // The variant digit's top two bits are 10, which allows only 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
