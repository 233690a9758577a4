// The Alipay authorisation info string.
#include "payments/alipay/auth_v2_info.h"

#include <gtest/gtest.h>

#include <functional>

namespace alipay {
namespace {

// Both ids have 16 characters, the length description() requires of each.
const std::string kAppId = "2014122500000001";
const std::string kPid = "2088000000000002";
// Everything description() writes after the two ids when no other field is set, in its fixed
// order.
const std::string kDefaultsAfterIds =
    "&apiname=\"com.alipay.account.auth\"&app_name=\"mc\"&biz_type=\"openservice\"&"
    "product_id=\"WAP_FAST_LOGIN\"&scope=\"kuaijie\"&target_id=\"20141225xxxx\"&"
    "auth_type=\"AUTHACCOUNT\"&sign_date=\"2014-12-25 00:00:00\"&"
    "service=\"mobile.securitypay.pay\"";

TEST(APAuthV2Info, NothingUnlessBothIdsAre16Characters) {
  struct Case {
    const char* name;
    std::optional<std::string> appID;
    std::optional<std::string> pid;
  } cases[] = {
      {"new record", std::nullopt, std::nullopt},
      {"no pid", kAppId, std::nullopt},
      {"no app id", std::nullopt, kPid},
      {"app id of 15", kAppId.substr(1), kPid},
      {"app id of 17", kAppId + "1", kPid},
      {"pid of 15", kAppId, kPid.substr(1)},
      {"pid of 17", kAppId, kPid + "1"},
      {"16 bytes but fewer characters", "支付支付支0", kPid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    APAuthV2Info info;
    // Setting another field does not make description() present while an id is missing or has the
    // wrong length.
    info.setApiName("set anyway");
    if (c.appID) info.setAppID(*c.appID);
    if (c.pid) info.setPid(*c.pid);
    EXPECT_EQ(info.description(), std::nullopt);
  }
}

TEST(APAuthV2Info, TextOfTheFields) {
  using Prepare = std::function<void(APAuthV2Info&)>;
  struct Case {
    const char* name;
    Prepare prepare;
    std::string expected;
  } cases[] = {
      {"all defaults in order", [](APAuthV2Info&) {},
       "app_id=\"" + kAppId + "\"&pid=\"" + kPid + "\"" + kDefaultsAfterIds},
      {"empty text is set, not defaulted", [](APAuthV2Info& i) { i.setScope(""); },
       "app_id=\"" + kAppId + "\"&pid=\"" + kPid +
           "\"&apiname=\"com.alipay.account.auth\"&app_name=\"mc\"&biz_type=\"openservice\"&"
           "product_id=\"WAP_FAST_LOGIN\"&scope=\"\"&target_id=\"20141225xxxx\"&"
           "auth_type=\"AUTHACCOUNT\"&sign_date=\"2014-12-25 00:00:00\"&"
           "service=\"mobile.securitypay.pay\""},
      {"every field set, second set wins, quotes and & unchanged",
       [](APAuthV2Info& i) {
         // Only the second service, "s", appears: a later set replaces the earlier one.
         i.setService("s0");
         i.setService("s");
         i.setSignDate("d");
         i.setAuthType("t");
         // Values are written without escaping: the quote gives target_id="x"y", and the & in the
         // scope stays as it is.
         i.setTargetID("x\"y");
         i.setScope("a&b");
         i.setProductID("p");
         i.setBizType("b");
         i.setAppName("n");
         i.setApiName("api");
       },
       "app_id=\"" + kAppId + "\"&pid=\"" + kPid +
           "\"&apiname=\"api\"&app_name=\"n\"&biz_type=\"b\"&product_id=\"p\"&scope=\"a&b\"&"
           "target_id=\"x\"y\"&auth_type=\"t\"&sign_date=\"d\"&service=\"s\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    APAuthV2Info info;
    // The pid is set before the app id, but app_id is still written first: the output order is
    // fixed and does not follow the order of the calls.
    info.setPid(kPid);
    info.setAppID(kAppId);
    c.prepare(info);
    EXPECT_EQ(info.description(), c.expected);
  }
}

TEST(APAuthV2Info, IdsCountCharactersNotBytes) {
  APAuthV2Info info;
  // 15 bytes of Chinese and 11 ASCII characters make 26 bytes, yet the id is accepted because it
  // has 16 characters.
  const std::string appID = "支付宝应用0123456789A";  // 16 characters
  info.setAppID(appID);
  info.setPid(kPid);
  EXPECT_EQ(info.description(),
            "app_id=\"" + appID + "\"&pid=\"" + kPid + "\"" + kDefaultsAfterIds);
}

}  // namespace
}  // namespace alipay
