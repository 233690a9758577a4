// The WeChat Pay plug-in driven as the page drives it, against the local unified-order
// endpoint: the order's text and document, the prepay id's road to the WeChat library, and
// what the page receives in every outcome.
#include "payments/wechat/wx_pay.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <random>
#include <thread>

#include "clients/wechat_library.h"
#include "payments/wechat/md5_string.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "sandbox/self_signed_certificate.h"
#include "tests/support/app_harness.h"

namespace {

using sandbox::SandboxServer;
using sandbox::UnifiedOrderMode;
using testing_support::AppHarness;

// Each character is one of the 16 lowercase hex digits; for example, length 32 gives a 32-digit
// key.
std::string randomHex(std::size_t length) {
  std::random_device random;
  std::string out;
  while (out.size() < length) out += "0123456789abcdef"[random() % 16];
  return out;
}

// Answers every unified order with one fixed status and body, for answers the sandbox never
// gives.
class FixedAnswerServer {
 public:
  // Serves HTTPS with a fresh self-signed identity on a free local port, answering each POST to
  // the unified-order path with the fixed status and body.
  FixedAnswerServer(int status, std::string body) {
    identity_ = sandbox::makeSelfSignedCertificate();
    server_ =
        std::make_unique<httplib::SSLServer>(identity_->certificate.get(), identity_->key.get());
    server_->set_keep_alive_timeout(1);
    server_->Post("/pay/unifiedorder", [status, body](const auto&, auto& response) {
      response.status = status;
      response.set_content(body, "text/plain");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so it runs on its own thread; the loop that follows waits until it
    // is accepting, so the first request cannot arrive before the server is listening.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FixedAnswerServer() {
    // stop() makes listen_after_bind return, without which join() would wait forever.
    server_->stop();
    thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& certificatePem() const { return identity_->certificatePem; }

 private:
  // Declared before server_, so it is destroyed after it; the server keeps using the certificate
  // and key taken from this identity.
  std::optional<sandbox::SelfSignedCertificate> identity_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

class WXPayTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(bundleFolder); }

  // Launches the application with a deployment whose endpoint is `host`.
  void launchAgainst(const std::string& host) {
    AppHarness::Options options;
    // Copies the sample bundle into bundleFolder and edits only its settings: the merchant
    // identity comes from this fixture's random values, and the endpoint comes from `host`.
    options.process.bundle = testing_support::copySampleBundle(
        bundleFolder, [&](platform::Json&, platform::Json& settings) {
          settings["weChatAppId"] = appId;
          settings["weChatPayMerchantId"] = mchId;
          settings["weChatPayPartnerId"] = partnerId;
          settings["weChatPayApiKey"] = key;
          settings["weChatPayHost"] = host;
        });
    app.emplace(options);
  }
  void launchAgainstSandbox(UnifiedOrderMode mode = UnifiedOrderMode::normal) {
    // Each call starts a new sandbox that signs with this fixture's key, so its own sign check
    // agrees only with signs made from the same key.
    server = SandboxServer::start({key, true});
    ASSERT_NE(server, nullptr);
    server->setUnifiedOrderMode(mode);
    launchAgainst(server->host());
    // Trust is added after launch but before any pay call, so it is in place when the plug-in
    // first connects.
    platform::addTrustedCertificatePem(server->certificatePem());
  }

  // Pays as the page does and answers what the page received: {ok, message}.
  platform::Json pay(const platform::Json& args) {
    app->call("WXPay", "pay", args);
    auto answers = app->answers();
    EXPECT_FALSE(answers.empty());
    // With no answer the empty Json is returned, and the caller's checks on "ok" and "message"
    // then fail as well.
    if (answers.empty()) return {};
    EXPECT_EQ(answers.back()["service"], "WXPay");
    return answers.back();
  }

  std::vector<std::string> unifiedOrderBodies() {
    std::vector<std::string> bodies;
    for (const auto& request : server->requests()) {
      if (request.path == "/pay/unifiedorder") bodies.push_back(request.body);
    }
    return bodies;
  }

  // True when any log line of the app's process contains the API key anywhere in it.
  bool logHoldsKey() {
    for (const auto& line : app->testProcess().logLines()) {
      if (line.find(key) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path bundleFolder = testing_support::makeTempDir("kestrane-bundle");
  // A fresh random key per test, so finding it in the log means it was actually written there, and
  // the signs cannot match by accident with a fixed key.
  std::string key = randomHex(32);
  std::string appId = "wx" + randomHex(16);
  // Ten-digit ids from 1,000,000,000 up to 1,899,999,999.
  std::string mchId = std::to_string(1'000'000'000 + std::random_device()() % 900'000'000);
  std::string partnerId = std::to_string(1'000'000'000 + std::random_device()() % 900'000'000);
  std::unique_ptr<SandboxServer> server;
  std::optional<AppHarness> app;
};

TEST_F(WXPayTest, FixedNonceGivesTheExactSignedTextAndDocument) {
  launchAgainstSandbox();
  const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  // Pins the uuid the nonce is made from, so the nonce is known in advance and the whole signed
  // text can be written out.
  wechat::setUuidSourceForTesting([&] { return uuid; });
  const std::string nonce = wechat::MD5String(uuid);
  ASSERT_EQ(nonce.size(), 32u);

  auto answer = pay({"K-7", "19.99", "https://notify.test/wx?a=1&b=2", "两杯咖啡"});

  // The names are in alphabetical order with raw values, so notify_url keeps its bare "&". The
  // 19.99 yuan becomes total_fee=1999 fen, and the key comes last.
  const std::string signatureText = "appid=" + appId + "&body=两杯咖啡&mch_id=" + mchId +
                                    "&nonce_str=" + nonce +
                                    "&notify_url=https://notify.test/wx?a=1&b=2"
                                    "&out_trade_no=K-7&total_fee=1999&trade_type=APP&key=" +
                                    key;
  // The same values in the same order, with "&" in the URL escaped to "&amp;" and the MD5 of the
  // text above as the sign element.
  const std::string expectedBody =
      "<xml><appid>" + appId + "</appid><body>两杯咖啡</body><mch_id>" + mchId +
      "</mch_id><nonce_str>" + nonce +
      "</nonce_str><notify_url>https://notify.test/wx?a=1&amp;b=2</notify_url>"
      "<out_trade_no>K-7</out_trade_no><total_fee>1999</total_fee><trade_type>APP</trade_type>"
      "<sign>" +
      wechat::MD5String(signatureText) + "</sign></xml>";

  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/pay/unifiedorder");
  EXPECT_EQ(requests[0].body, expectedBody);
  bool contentType = false;
  for (const auto& [name, value] : requests[0].headers) {
    if (name == "Content-Type") {
      EXPECT_EQ(value, "text/xml");
      contentType = true;
    }
  }
  EXPECT_TRUE(contentType);

  // The sandbox checks the sign on its own: a prepay id in the answer means it agreed.
  EXPECT_EQ(answer["ok"], true);
  std::string message = answer["message"];
  // The message is the sandbox's answer text, and the prepay id is looked for inside it.
  EXPECT_NE(message.find("<prepay_id><![CDATA["), std::string::npos) << message;
  EXPECT_EQ(clients::WeChatLibrary::shared().payRequestCount(), 1);
  // Neither the signature text nor the document may reach the log with the key in it.
  EXPECT_FALSE(logHoldsKey());
}

TEST_F(WXPayTest, DescriptionWithMarkupIsSignedRawAndSentEscaped) {
  launchAgainstSandbox();
  // The amount is the number 1 rather than a string, so a numeric amount also reaches the order.
  auto answer = pay({"K-8", 1, "https://notify.test/", "Tea & <cake> =2"});
  auto bodies = unifiedOrderBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // "&", "<" and ">" are escaped in the document; "=" needs no escaping and is sent as it is.
  EXPECT_NE(bodies[0].find("<body>Tea &amp; &lt;cake&gt; =2</body>"), std::string::npos);
  std::string message = answer["message"];
  // The sandbox verifies the sign over the raw description, so its acceptance shows the unescaped
  // text was signed.
  EXPECT_NE(message.find("<prepay_id>"), std::string::npos) << "the provider accepted the sign";
}

TEST_F(WXPayTest, EmptyDescriptionIsSignedAndSentAsAnEmptyElement) {
  launchAgainstSandbox();
  wechat::setUuidSourceForTesting([] { return std::string("fixed"); });
  auto answer = pay({"K-9", "0.01", "https://notify.test/", ""});
  auto bodies = unifiedOrderBodies();
  ASSERT_EQ(bodies.size(), 1u);
  const std::string nonce = wechat::MD5String("fixed");
  const std::string sign = wechat::MD5String(
      "appid=" + appId + "&body=&mch_id=" + mchId + "&nonce_str=" + nonce +
      "&notify_url=https://notify.test/&out_trade_no=K-9&total_fee=1&trade_type=APP&key=" + key);
  // An empty description still sends its element and still appears in the signed text as "body=".
  EXPECT_NE(bodies[0].find("<body></body>"), std::string::npos);
  EXPECT_NE(bodies[0].find("<sign>" + sign + "</sign>"), std::string::npos);
  // The provider leaves empty fields out of its own sign, so it refuses; the page still hears.
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(clients::WeChatLibrary::shared().payRequestCount(), 0);
}

TEST_F(WXPayTest, TwoPaymentsUseDifferentNoncesAndSigns) {
  launchAgainstSandbox();
  // The same arguments twice, so the only source of difference between the bodies is the nonce.
  platform::Json args = {"K-10", "5", "https://notify.test/", "Soup"};
  pay(args);
  pay(args);
  auto bodies = unifiedOrderBodies();
  ASSERT_EQ(bodies.size(), 2u);
  auto field = [](const std::string& body, const std::string& name) {
    // Skips the "<" and ">" around the name; for "sign", that is 4 + 2 = 6 characters past the
    // start of "<sign>".
    auto start = body.find("<" + name + ">") + name.size() + 2;
    return body.substr(start, body.find("</" + name + ">") - start);
  };
  EXPECT_NE(field(bodies[0], "nonce_str"), field(bodies[1], "nonce_str"));
  EXPECT_NE(field(bodies[0], "sign"), field(bodies[1], "sign"));
  EXPECT_EQ(field(bodies[0], "nonce_str").size(), 32u);
}

TEST_F(WXPayTest, EveryOutcomeAnswersStatusOneWithTheAnswerText) {
  struct Case {
    const char* name;
    UnifiedOrderMode mode;
    bool messageIsNull;
    const char* messageHolds;
    int payRequests;
  };
  // In every mode the page is told ok: the outcome is passed on in the message, and a pay request
  // follows only when an id was found.
  const Case cases[] = {
      {"prepay id found", UnifiedOrderMode::normal, false, "<prepay_id>", 1},
      {"404 with a body", UnifiedOrderMode::notFound, false,
       "<html><body>404 Not Found</body></html>", 0},
      {"no prepay id", UnifiedOrderMode::noPrepayId, false, "<result_code>", 0},
      {"body not UTF-8", UnifiedOrderMode::notUtf8, true, "", 0},
      {"two prepay ids", UnifiedOrderMode::twoPrepayIds, false, "<prepay_id>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh sandbox and a freshly launched app; both are reset at the end of the
    // loop body, the app first, before the next case starts.
    launchAgainstSandbox(c.mode);
    auto answer = pay({"K-11", "1", "https://notify.test/", "Rice"});
    EXPECT_EQ(answer["ok"], true);
    if (c.messageIsNull) {
      EXPECT_TRUE(answer["message"].is_null()) << answer.dump();
    } else {
      ASSERT_TRUE(answer["message"].is_string()) << answer.dump();
      std::string message = answer["message"];
      EXPECT_FALSE(message.empty());
      EXPECT_NE(message.find(c.messageHolds), std::string::npos) << message;
    }
    EXPECT_EQ(clients::WeChatLibrary::shared().payRequestCount(), c.payRequests);
    if (c.payRequests == 1) {
      // The first prepay id of the answer is the one handed on.
      std::string message = answer["message"];
      // 20 is the length of "<prepay_id><![CDATA[" (11 + 9), so start is the first character of
      // the first id.
      auto start = message.find("<prepay_id><![CDATA[") + 20;
      EXPECT_EQ(clients::WeChatLibrary::shared().lastPayRequest()->prepayId,
                message.substr(start, message.find("]]", start) - start));
    }
    app.reset();
    server.reset();
  }
}

TEST_F(WXPayTest, NoAnswerGivesAnEmptyText) {
  std::string closedHost;
  {
    // The sandbox is destroyed when this block ends, so the host it leaves behind has nothing
    // listening by the time the app connects.
    auto gone = SandboxServer::start({key, true});
    ASSERT_NE(gone, nullptr);
    closedHost = gone->host();
  }
  launchAgainst(closedHost);
  auto answer = pay({"K-12", "1", "https://notify.test/", "Rice"});
  EXPECT_EQ(answer["ok"], true);
  // Without any answer the message is the empty string, not null as in the case of a body that is
  // not UTF-8.
  EXPECT_EQ(answer["message"], "");
  EXPECT_EQ(clients::WeChatLibrary::shared().payRequestCount(), 0);
}

TEST_F(WXPayTest, AnswerWithAPrepayIdTagButNoReadableIdMakesNoPayRequest) {
  // These are the same three shapes that the prepay id scan is shown to reject: no section, a
  // space before the section, and a section that is never closed.
  const std::string answers[] = {
      "<xml><prepay_id>wx123</prepay_id></xml>",
      "<xml><prepay_id> <![CDATA[wx123]]></prepay_id></xml>",
      "<xml><prepay_id><![CDATA[wx123</prepay_id></xml>",
  };
  for (const auto& body : answers) {
    SCOPED_TRACE(body);
    // A new server per body; `fixed` outlives the app, which is reset at the end of each round.
    FixedAnswerServer fixed(200, body);
    launchAgainst(fixed.host());
    platform::addTrustedCertificatePem(fixed.certificatePem());
    auto answer = pay({"K-13", "1", "https://notify.test/", "Rice"});
    EXPECT_EQ(answer["ok"], true);
    // The message is the body exactly as it was served, with nothing changed in it.
    EXPECT_EQ(answer["message"], body);
    EXPECT_EQ(clients::WeChatLibrary::shared().payRequestCount(), 0);
    app.reset();
  }
}

// An empty CDATA section counts as an id that was found, so it is handed to the library, which
// then refuses it.
TEST_F(WXPayTest, EmptyPrepayIdReachesTheLibraryAndIsRefused) {
  launchAgainstSandbox(UnifiedOrderMode::emptyPrepayId);
  auto answer = pay({"K-14", "1", "https://notify.test/", "Rice"});
  EXPECT_EQ(answer["ok"], true);
  std::string message = answer["message"];
  EXPECT_NE(message.find("<prepay_id><![CDATA[]]>"), std::string::npos) << message;
  auto& library = clients::WeChatLibrary::shared();
  EXPECT_EQ(library.payRequestCount(), 1);
  EXPECT_EQ(library.lastPayRequest()->prepayId, "");
  // The refused request opens no URL, unlike the accepted one in the later test, which opens
  // exactly one.
  EXPECT_EQ(app->application().openedUrls().size(), 0u) << "WeChat was not opened";
  EXPECT_TRUE(app->testProcess().logContains("refused"));
}

TEST_F(WXPayTest, ClientPayRequestIsSignedOverItsFieldsWithSecondsTimestamp) {
  launchAgainstSandbox();
  int uuids = 0;
  // Numbers each uuid it hands out, so the count tells how many nonces were made and the nonce
  // shows which uuid it came from.
  wechat::setUuidSourceForTesting([&] { return "uuid-" + std::to_string(++uuids); });
  // The same clock as the code's: time() reads a coarser one that may lag a moment behind.
  auto seconds = [] {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  // The timestamp must fall between these two readings, both taken before and after the whole pay
  // call.
  auto before = seconds();
  pay({"K-15", "3.5", "https://notify.test/", "Noodles"});
  auto after = seconds();

  auto& library = clients::WeChatLibrary::shared();
  ASSERT_TRUE(library.lastPayRequest());
  const auto& request = *library.lastPayRequest();
  // The second uuid feeds the pay request, so its nonce is different from the order's.
  EXPECT_EQ(uuids, 2) << "one nonce for the order, a fresh one for the pay request";
  EXPECT_EQ(request.openId, appId);
  EXPECT_EQ(request.partnerId, partnerId);
  EXPECT_EQ(request.nonce, wechat::MD5String("uuid-2"));
  EXPECT_NE(request.nonce, wechat::MD5String("uuid-1"));
  EXPECT_EQ(request.package, "Sign=WXPay");
  EXPECT_GE(request.timestamp, before);
  EXPECT_LE(request.timestamp, after);
  // Lowercase names in alphabetical order over the request's own fields, the timestamp in decimal
  // seconds, and the key last.
  EXPECT_EQ(request.sign, wechat::MD5String("appid=" + appId + "&noncestr=" + request.nonce +
                                            "&package=Sign=WXPay&partnerid=" + partnerId +
                                            "&prepayid=" + request.prepayId + "&timestamp=" +
                                            std::to_string(request.timestamp) + "&key=" + key));
  EXPECT_FALSE(request.prepayId.empty());
  EXPECT_EQ(library.registeredAppId(), appId);
  EXPECT_EQ(app->application().openedUrls().size(), 1u);
  EXPECT_FALSE(logHoldsKey());
}

TEST_F(WXPayTest, MissingOrMistypedArgumentsAreRefusedWithoutAnOrder) {
  launchAgainstSandbox();
  // In order: no arguments, three arguments, a null description, a boolean amount, an object as
  // the order number, and amounts too large to give a finite fen total.
  const platform::Json cases[] = {
      platform::Json::array(),
      {"K-16", "1", "https://notify.test/"},
      {"K-16", "1", "https://notify.test/", nullptr},
      {"K-16", true, "https://notify.test/", "Rice"},
      {{{"k", 1}}, "1", "https://notify.test/", "Rice"},
      {"K-16", "1e309", "https://notify.test/", "Rice"},
      {"K-16", "-1e400yuan", "https://notify.test/", "Rice"},
      {"K-16", 1.7e308, "https://notify.test/", "Rice"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.dump());
    auto answer = pay(args);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_TRUE(answer["message"].is_string());
  }
  // No refused call may reach the unified-order endpoint at all.
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
