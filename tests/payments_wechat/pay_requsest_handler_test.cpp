// The WeChat Pay request handler: signing order, package layout, the answer check, its error
// codes and diagnostics, and full runs against the local sandbox.
#include "payments/wechat/pay_requsest_handler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "payments/wechat/wx_util.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/test_process.h"

namespace {

using sandbox::SandboxServer;
using sandbox::UnifiedOrderMode;
using wechat::ParameterSet;
using wechat::payRequsestHandler;
using wechat::WXUtil;

std::string randomHex(size_t length) {
  std::random_device random;
  std::string out;
  while (out.size() < length) out += "0123456789abcdef"[random() % 16];
  return out;
}

// Splits the diagnostics after each line that ends an entry, keeping the line feeds.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

class PayRequestHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = SandboxServer::start({key, true});
    ASSERT_NE(server, nullptr);
    platform::addTrustedCertificatePem(server->certificatePem());
    handler.emplace(wechat::PayRequestDeployment{server->host(), "notify.test", "192.0.2.10"});
    ASSERT_TRUE(handler->init(appId, mchId));
    handler->setKey(key);
  }

  // The diagnostics, checked on the way never to carry the API key.
  std::string debugInfo() {
    std::string text = handler->getDebugifo();
    EXPECT_EQ(text.find(key), std::string::npos) << text;
    return text;
  }

  testing_support::TestProcess process;
  std::string key = randomHex(32);
  std::string appId = "wx" + randomHex(16);
  std::string mchId = std::to_string(1'000'000'000 + std::random_device()() % 900'000'000);
  std::unique_ptr<SandboxServer> server;
  std::optional<payRequsestHandler> handler;
};

TEST_F(PayRequestHandlerTest, SignsKeysInNumericOrderLeavingOutEmptySignAndKey) {
  struct Case {
    const char* name;
    ParameterSet set;
    std::string signedText;  // before "key="
  };
  const Case cases[] = {
      {"mch_id after device_info, before nonce_str",
       {{"nonce_str", "n"}, {"mch_id", "m"}, {"device_info", "d"}},
       "device_info=d&mch_id=m&nonce_str=n&"},
      {"nonce_str before notify_url",
       {{"notify_url", "u"}, {"nonce_str", "n"}},
       "nonce_str=n&notify_url=u&"},
      {"total_fee before trade_type",
       {{"trade_type", "APP"}, {"total_fee", "1"}},
       "total_fee=1&trade_type=APP&"},
      {"package before partnerid before prepayid",
       {{"prepayid", "p"}, {"partnerid", "q"}, {"package", "Sign=WXPay"}},
       "package=Sign=WXPay&partnerid=q&prepayid=p&"},
      {"9 before 10", {{"k10", "b"}, {"k9", "a"}, {"k010x", "c"}}, "k9=a&k10=b&k010x=c&"},
      {"upper case, then _, then lower case",
       {{"ab", "3"}, {"a_b", "2"}, {"aB", "1"}},
       "aB=1&a_b=2&ab=3&"},
      {"empty values, sign and key left out",
       {{"b", ""}, {"sign", "S"}, {"key", "K"}, {"a", "1"}},
       "a=1&"},
      {"values go in raw", {{"body", "a&b=c<d>"}}, "body=a&b=c<d>&"},
      {"nothing to sign", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handler->createMd5Sign(c.set), WXUtil::md5(c.signedText + "key=" + key));
    EXPECT_EQ(debugInfo(), "MD5签名字符串：\n" + c.signedText + "key=***\n\n");
  }
}

TEST_F(PayRequestHandlerTest, PackageWritesEveryEntryInItsOwnOrderEscaped) {
  ParameterSet set = {
      {"zeta", "1"}, {"empty", ""}, {"sign", "theirs"}, {"key", "k"}, {"body", "a&b<c>d"}};
  std::string sign = WXUtil::md5("body=a&b<c>d&zeta=1&key=" + key);
  EXPECT_EQ(handler->genPackage(set),
            "<xml>\n<zeta>1</zeta>\n<empty></empty>\n<sign>theirs</sign>\n<key>k</key>\n"
            "<body>a&amp;b&lt;c&gt;d</body>\n<sign>" +
                sign + "</sign>\n</xml>");
}

TEST_F(PayRequestHandlerTest, FullRunSignsAndExplainsItselfInOrder) {
  auto paySet = handler->sendPay();
  ASSERT_TRUE(paySet);
  EXPECT_EQ(handler->getLasterrCode(), 0);

  // The package: ten parameters and the sign, one per line, framed by the xml element.
  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& package = requests[0].body;
  auto packageLines = linesOf(package);
  ASSERT_EQ(packageLines.size(), 13u);
  const char* order[] = {"appid", "mch_id",     "device_info",  "nonce_str",        "trade_type",
                         "body",  "notify_url", "out_trade_no", "spbill_create_ip", "total_fee",
                         "sign"};
  EXPECT_EQ(packageLines.front(), "<xml>\n");
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(packageLines[i + 1].rfind(std::string("<") + order[i] + ">", 0), 0u) << i;
  }
  EXPECT_EQ(packageLines.back(), "</xml>");
  EXPECT_NE(package.find("<body>V3支付测试</body>"), std::string::npos);
  EXPECT_NE(package.find("<notify_url>http://notify.test/pub_v2/pay/notify.v2.php</notify_url>"),
            std::string::npos);
  EXPECT_NE(package.find("<appid>" + appId + "</appid>"), std::string::npos);

  // The client pay set: signed over its six entries in alphabetical order.
  ASSERT_EQ(paySet->size(), 7u);
  auto& set = *paySet;
  EXPECT_EQ(set["appid"], appId);
  EXPECT_EQ(set["partnerid"], mchId);
  EXPECT_EQ(set["package"], "Sign=WXPay");
  EXPECT_EQ(set["noncestr"], WXUtil::md5(set["timestamp"]));
  EXPECT_FALSE(set["prepayid"].empty());
  std::string clientText = "appid=" + appId + "&noncestr=" + set["noncestr"] +
                           "&package=Sign=WXPay&partnerid=" + mchId +
                           "&prepayid=" + set["prepayid"] + "&timestamp=" + set["timestamp"] + "&";
  EXPECT_EQ(set["sign"], WXUtil::md5(clientText + "key=" + key));

  std::string diagnostics = debugInfo();
  const std::string expectedStarts[] = {
      "MD5签名字符串：\nappid=" + appId + "&body=V3支付测试&device_info=APP-001&mch_id=" + mchId,
      "API链接:" + server->baseUrl() + "/pay/unifiedorder\n",
      "发送的xml:" + package + "\n",
      "服务器返回：\n<xml>\n<return_code><![CDATA[SUCCESS]]>",
      "MD5签名字符串：\nappid=" + appId + "&mch_id=" + mchId + "&nonce_str=",
      "获取预支付交易标示成功！\n",
      "MD5签名字符串：\n" + clientText + "key=***\n\n",
      "第二步签名成功，sign＝" + set["sign"] + "\n",
  };
  size_t at = 0;
  for (const auto& piece : expectedStarts) {
    SCOPED_TRACE(piece);
    size_t found = diagnostics.find(piece, at);
    ASSERT_NE(found, std::string::npos) << diagnostics;
    EXPECT_EQ(found, at) << "something stands between the lines";
    // Entries end with their line feeds; skip to the next entry's beginning.
    size_t next = std::string::npos;
    for (const char* head :
         {"MD5签名字符串", "API链接", "发送的xml", "服务器返回", "获取预支付", "第二步签名"}) {
      next = std::min(next, diagnostics.find(head, found + 1));
    }
    at = next == std::string::npos ? diagnostics.size() : next;
  }
  EXPECT_EQ(at, diagnostics.size());
  EXPECT_TRUE(diagnostics.ends_with("\n"));

  EXPECT_EQ(handler->getDebugifo(), "");
}

TEST_F(PayRequestHandlerTest, AnswerSignedOverAMultiLineValuePassesTheCheck) {
  server->setUnifiedOrderMode(UnifiedOrderMode::multiLineMessage);
  ASSERT_TRUE(handler->sendPay());
  EXPECT_EQ(handler->getLasterrCode(), 0);
  std::string diagnostics = debugInfo();
  EXPECT_NE(diagnostics.find("&return_msg=OK\n  first line\n  second line\n&"), std::string::npos)
      << diagnostics;
  EXPECT_NE(diagnostics.find("获取预支付交易标示成功！\n"), std::string::npos) << diagnostics;
}

TEST_F(PayRequestHandlerTest, FailedAnswersSetTheirCodeAndLines) {
  struct Case {
    const char* name;
    UnifiedOrderMode mode;
    std::string merchantKey;  // the key the handler signs with
    std::int64_t code;
    std::string ending;  // how the diagnostics end
  };
  const std::string wrongKey = randomHex(32);
  const std::string failed = "获取prepayid失败！\n";
  const Case cases[] = {
      {"error answer to a wrong sign", UnifiedOrderMode::normal, wrongKey, 2,
       "接口返回错误！！！\n" + failed},
      {"not XML, status 500", UnifiedOrderMode::serverError, key, 2,
       "服务器返回：\nInternal Server Error\n\n接口返回错误！！！\n" + failed},
      {"sign differs only in case", UnifiedOrderMode::lowerCaseSign, key, 1,
       "服务器返回签名验证错误！！！\n" + failed},
      {"answer not UTF-8: read up to the bad bytes, so no sign", UnifiedOrderMode::notUtf8, key, 1,
       "gen_sign=" + WXUtil::md5("return_code=SUCCESS&key=" + key) +
           "\n   _sign=(null)\n服务器返回签名验证错误！！！\n" + failed},
      {"no prepay id: no code and no line of its own", UnifiedOrderMode::noPrepayId, key, 0,
       "key=***\n\n" + failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    payRequsestHandler fresh(wechat::PayRequestDeployment{server->host(), "n.test", "192.0.2.1"});
    fresh.init(appId, mchId);
    fresh.setKey(c.merchantKey);
    server->setUnifiedOrderMode(c.mode);
    EXPECT_FALSE(fresh.sendPay());
    EXPECT_EQ(fresh.getLasterrCode(), c.code);
    std::string diagnostics = fresh.getDebugifo();
    EXPECT_EQ(diagnostics.find(c.merchantKey), std::string::npos);
    EXPECT_TRUE(diagnostics.ends_with(c.ending)) << diagnostics;
  }
}

TEST_F(PayRequestHandlerTest, MismatchShowsBothSigns) {
  server->setUnifiedOrderMode(UnifiedOrderMode::lowerCaseSign);
  ParameterSet order = {{"appid", appId}, {"mch_id", mchId}, {"total_fee", "1"}};
  EXPECT_FALSE(handler->sendPrepay(order));
  std::string diagnostics = debugInfo();
  size_t gen = diagnostics.find("gen_sign=");
  ASSERT_NE(gen, std::string::npos);
  std::string computed = diagnostics.substr(gen + 9, 32);
  std::string lower = computed;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(computed, lower);
  EXPECT_TRUE(diagnostics.ends_with("gen_sign=" + computed + "\n   _sign=" + lower +
                                    "\n服务器返回签名验证错误！！！\n"));
}

TEST_F(PayRequestHandlerTest, NoAnswerReadsAsAnErrorAnswer) {
  auto closed = SandboxServer::start({key, true});
  ASSERT_NE(closed, nullptr);
  std::string host = closed->host();
  closed.reset();
  payRequsestHandler offline(wechat::PayRequestDeployment{host, "n.test", "192.0.2.1"});
  offline.init(appId, mchId);
  offline.setKey(key);
  EXPECT_FALSE(offline.sendPrepay({{"appid", appId}}));
  EXPECT_EQ(offline.getLasterrCode(), 2);
  std::string diagnostics = offline.getDebugifo();
  EXPECT_NE(diagnostics.find("服务器返回：\n(null)\n\n接口返回错误！！！\n"), std::string::npos);
}

TEST_F(PayRequestHandlerTest, AFailedRunsCodeOutlivesALaterSuccess) {
  server->setUnifiedOrderMode(UnifiedOrderMode::lowerCaseSign);
  EXPECT_FALSE(handler->sendPay());
  EXPECT_EQ(handler->getLasterrCode(), 1);
  server->setUnifiedOrderMode(UnifiedOrderMode::normal);
  EXPECT_TRUE(handler->sendPay());
  EXPECT_EQ(handler->getLasterrCode(), 1);
  debugInfo();
}

TEST_F(PayRequestHandlerTest, InitEmptiesTheDiagnostics) {
  handler->createMd5Sign({{"a", "1"}});
  EXPECT_TRUE(handler->init(appId, mchId));
  EXPECT_EQ(handler->getDebugifo(), "");
}

}  // namespace
