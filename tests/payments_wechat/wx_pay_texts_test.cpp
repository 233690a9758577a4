// The WeChat Pay plug-in's local texts: fen amounts, the unified order's signature text and
// document, and the client pay request's signature text.
#include <gtest/gtest.h>

#include <limits>

#include "payments/wechat/client_pay_request.h"
#include "payments/wechat/total_fee.h"
#include "payments/wechat/unified_order.h"

namespace {

TEST(TotalFeeTest, YuanBecomeFenRoundedAsPrintfDoes) {
  struct Case {
    platform::Json amount;
    // Together with the empty-string cases, this separates a total that is 0 from one that does
    // not exist at all.
    const char* fen;  // null: the total is not a finite number, so there is none
  };
  // 0.125 * 100 is exactly 12.5, and printf gives 12 rather than 13. Both 0.015 and 1.005 follow
  // their binary values, giving 2 and 100.
  const Case cases[] = {
      {0.01, "1"},
      {19.99, "1999"},
      {0.125, "12"},
      {0.015, "2"},
      {1.005, "100"},
      {0, "0"},
      {12, "1200"},
      {-1.5, "-150"},
      {"0.01", "1"},
      {"19.99", "1999"},
      {"0.125", "12"},
      {"12.5yuan", "1250"},
      {"  3", "300"},
      {"+2", "200"},
      {".5", "50"},
      {"1e2", "10000"},
      {"1e", "100"},
      {"abc", "0"},
      {"", "0"},
      {"-", "0"},
      {"0x10", "0"},
      {"inf", "0"},
      {"nan", "0"},
      {"-0.004", "-0"},
      {"1e309", nullptr},
      {"-1e309", nullptr},
      {"1e307", nullptr},
      {1.7e308, nullptr},
      {-1e307, nullptr},
      {std::numeric_limits<double>::infinity(), nullptr},
      {std::numeric_limits<double>::quiet_NaN(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount.dump());
    auto fen = wechat::totalFeeInFen(wechat::amountInYuan(c.amount));
    if (c.fen == nullptr) {
      EXPECT_EQ(fen, std::nullopt);
    } else {
      EXPECT_EQ(fen, c.fen);
    }
  }
}

wechat::UnifiedOrder sampleOrder() {
  // The fields are appid, body, mch_id, nonce_str, notify_url, out_trade_no and total_fee, in the
  // order they appear in both texts below.
  return {"wxd930ea5d5a258f4f",
          "Tea & <cake> =2",
          "1900000109",
          "5K8264ILTKCH16CQ2502SI8ZNMTM67VS",
          "https://n.test/notify?a=1&b=2",
          "K-1",
          "1999"};
}

TEST(UnifiedOrderTest, SignatureTextHoldsRawValuesInFixedOrder) {
  // Neither the "&" nor the "<" in the values is escaped, so a value's own "&" looks the same as
  // the separators.
  EXPECT_EQ(wechat::unifiedOrderSignatureText(sampleOrder(), "0123456789abcdef0123456789abcdef"),
            "appid=wxd930ea5d5a258f4f&body=Tea & <cake> =2&mch_id=1900000109"
            "&nonce_str=5K8264ILTKCH16CQ2502SI8ZNMTM67VS&notify_url=https://n.test/notify?a=1&b=2"
            "&out_trade_no=K-1&total_fee=1999&trade_type=APP"
            "&key=0123456789abcdef0123456789abcdef");
}

TEST(UnifiedOrderTest, DocumentHoldsNineElementsWithEscapedValues) {
  // The seven fields, plus trade_type APP and the given sign, make the nine elements; only the
  // values are escaped.
  EXPECT_EQ(wechat::unifiedOrderXml(sampleOrder(), "SIGN"),
            "<xml><appid>wxd930ea5d5a258f4f</appid><body>Tea &amp; &lt;cake&gt; =2</body>"
            "<mch_id>1900000109</mch_id><nonce_str>5K8264ILTKCH16CQ2502SI8ZNMTM67VS</nonce_str>"
            "<notify_url>https://n.test/notify?a=1&amp;b=2</notify_url>"
            "<out_trade_no>K-1</out_trade_no><total_fee>1999</total_fee>"
            "<trade_type>APP</trade_type><sign>SIGN</sign></xml>");
}

TEST(UnifiedOrderTest, EmptyValuesStayWithTheirNames) {
  auto order = sampleOrder();
  // An empty body must keep its place in both texts and must not be dropped.
  order.body.clear();
  auto text = wechat::unifiedOrderSignatureText(order, "k");
  EXPECT_NE(text.find("&body=&mch_id="), std::string::npos) << text;
  auto document = wechat::unifiedOrderXml(order, "S");
  EXPECT_NE(document.find("</appid><body></body><mch_id>"), std::string::npos) << document;
}

TEST(ClientPayRequestTest, SignatureTextUsesTheLowerCaseNamesInOrder) {
  clients::WeChatPayRequest request;
  request.openId = "wxd930ea5d5a258f4f";
  request.partnerId = "1900000109";
  request.prepayId = "wx201410272009395522657a690389285100";
  request.nonce = "ABC";
  // 4294967295 is the largest 32-bit unsigned value, and it must be written as those ten digits.
  request.timestamp = 4294967295u;
  request.package = "Sign=WXPay";
  EXPECT_EQ(wechat::payRequestSignatureText(request, "KEY"),
            "appid=wxd930ea5d5a258f4f&noncestr=ABC&package=Sign=WXPay&partnerid=1900000109"
            "&prepayid=wx201410272009395522657a690389285100&timestamp=4294967295&key=KEY");
}

}  // namespace
