// MD5String and WXUtil's digests against known values.
#include <gtest/gtest.h>

#include <string>

#include "payments/wechat/md5_string.h"
#include "payments/wechat/wx_util.h"

namespace {

using wechat::MD5String;
using wechat::WXUtil;

TEST(DigestsTest, MD5StringMatchesTheRfc1321Suite) {
  struct Case {
    std::string text;
    std::string digest;
  };
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {"中文支付", "6DF675CDB4768ADE9B8063D4EF721AD5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MD5String(c.text), c.digest);
    EXPECT_EQ(WXUtil::md5(c.text), c.digest);
  }
}

TEST(DigestsTest, Md5IsUpperCaseAndSha1LowerCaseOverAllUtf8Bytes) {
  struct Case {
    std::string text;
    std::string md5;
    std::string sha1;
  };
  const Case cases[] = {
      {"hello", "5D41402ABC4B2A76B9719D911017C592", "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d"},
      // Four Chinese characters: twelve UTF-8 bytes.
      {"中文支付", "6DF675CDB4768ADE9B8063D4EF721AD5", "82394aa069c507dc67b43c2b3d213fc9ee44afb9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WXUtil::md5(c.text), c.md5);
    EXPECT_EQ(WXUtil::sha1(c.text), c.sha1);
  }
}

TEST(DigestsTest, BothMd5DigestsStopAtAZeroByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string md5;
  };
  const Case cases[] = {
      {"zero byte inside", std::string("ab\0cd", 5), "187EF4436122D1CC2F40DC2B92F0EBA0"},  // "ab"
      {"zero byte first", std::string("\0abc", 4), "D41D8CD98F00B204E9800998ECF8427E"},    // ""
      {"zero byte last", std::string("abc\0", 4), "900150983CD24FB0D6963F7D28E17F72"},     // "abc"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MD5String(c.text), c.md5);
    EXPECT_EQ(WXUtil::md5(c.text), c.md5);
  }
}

}  // namespace
