// The Alipay order string: fixed key order, the "&" rule, and values written unchanged.
#include "payments/alipay/order.h"

#include <gtest/gtest.h>

#include <functional>

namespace alipay {
namespace {

using Prepare = std::function<void(Order&)>;

TEST(Order, DescriptionIsTheOrderString) {
  struct Case {
    const char* name;
    Prepare prepare;
    std::string expected;
  } cases[] = {
      {"new record", [](Order&) {}, ""},
      {"partner, trade number and amount",
       [](Order& o) {
         o.setAmount("0.01");
         o.setTradeNO("N42");
         o.setPartner("P7");
       },
       "partner=\"P7\"&out_trade_no=\"N42\"&total_fee=\"0.01\""},
      {"no partner starts with &",
       [](Order& o) {
         o.setTradeNO("N42");
         o.setSeller("s@example.com");
       },
       "&seller_id=\"s@example.com\"&out_trade_no=\"N42\""},
      {"empty text is present", [](Order& o) { o.setPartner(""); }, "partner=\"\""},
      {"empty text later", [](Order& o) { o.setItBPay(""); }, "&it_b_pay=\"\""},
      {"quotes and & unchanged",
       [](Order& o) {
         o.setPartner("P7");
         o.setProductDescription("a \"big\" tea & cake");
       },
       "partner=\"P7\"&body=\"a \"big\" tea & cake\""},
      {"second set wins at the fixed place",
       [](Order& o) {
         o.setAmount("1");
         o.setPartner("P7");
         o.setNotifyURL("https://n.example/a?b=c&d=%20");
         o.setAmount("2");
       },
       "partner=\"P7\"&total_fee=\"2\"&notify_url=\"https://n.example/a?b=c&d=%20\""},
      {"late fields only when set",
       [](Order& o) {
         o.setAppID("A1");
         o.setItBPay("30m");
         o.setShowUrl("https://s.example");
       },
       "&it_b_pay=\"30m\"&show_url=\"https://s.example\"&app_id=\"A1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Order order;
    c.prepare(order);
    EXPECT_EQ(order.description(), c.expected);
  }
}

TEST(Order, AllFieldsInTheirFixedOrderWhateverTheSettingOrder) {
  Order order;
  order.setAppID("14");
  order.setRsaDate("13");
  order.setShowUrl("12");
  order.setItBPay("30m");
  order.setInputCharset("utf-8");
  order.setPaymentType("1");
  order.setService("mobile.securitypay.pay");
  order.setNotifyURL("https://n.example/notify");
  order.setAmount("0.01");
  order.setProductDescription("goods");
  order.setProductName("iosKestrane支付");
  order.setTradeNO("N42");
  order.setSeller("pay@example.com");
  order.setPartner("2088000000000000");
  EXPECT_EQ(order.description(),
            "partner=\"2088000000000000\"&seller_id=\"pay@example.com\"&out_trade_no=\"N42\"&"
            "subject=\"iosKestrane支付\"&body=\"goods\"&total_fee=\"0.01\"&"
            "notify_url=\"https://n.example/notify\"&service=\"mobile.securitypay.pay\"&"
            "payment_type=\"1\"&_input_charset=\"utf-8\"&it_b_pay=\"30m\"&show_url=\"12\"&"
            "sign_date=\"13\"&app_id=\"14\"");
}

}  // namespace
}  // namespace alipay
