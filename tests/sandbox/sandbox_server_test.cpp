// The sandbox's unified-order endpoint, its fixed answers, its certificate and its stopping.
#include "sandbox/sandbox_server.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/host_routes.h"
#include "platform/http_client.h"
#include "platform/trusted_certificates.h"
#include "sandbox/self_signed_certificate.h"
#include "sandbox/unified_order.h"
#include "tests/support/test_process.h"

namespace {

using sandbox::SandboxServer;
using sandbox::UnifiedOrderMode;
using sandbox::XmlFields;

std::string valueOf(const XmlFields& fields, const std::string& name) {
  return sandbox::fieldOf(fields, name).value_or("<none>");
}

// Counts repeated names, which valueOf cannot show; used to tell zero, one or two prepay_id fields
// apart.
int countOf(const XmlFields& fields, const std::string& name) {
  int count = 0;
  for (const auto& field : fields) count += field.first == name;
  return count;
}

class SandboxServerTest : public ::testing::Test {
 protected:
  // Each test gets a fresh server signing with `key`, and its certificate PEM is trusted before
  // any request, so the client's HTTPS calls to baseUrl() verify.
  void SetUp() override {
    server = SandboxServer::start({key, true});
    ASSERT_NE(server, nullptr);
    platform::addTrustedCertificatePem(server->certificatePem());
  }

  // Signs the raw field values, then writes each as an XML element escaping only & and <, so "a &
  // b < c" travels as "a &amp; b &lt; c". The empty device_info is part of the signed list.
  // Passing a key other than the server's gives a well-formed order with a wrong sign.
  std::string signedOrder(const std::string& signKey) {
    XmlFields fields = {
        {"appid", "wx-test-app"}, {"body", "a & b < c"},        {"mch_id", "1900000109"},
        {"nonce_str", "N1"},      {"notify_url", "http://n/x"}, {"out_trade_no", "42"},
        {"total_fee", "1"},       {"trade_type", "APP"},        {"device_info", ""}};
    std::string sign = sandbox::signFields(fields, signKey);
    std::string xml = "<xml>";
    for (const auto& [name, value] : fields) {
      std::string escaped;
      for (char c : value) {
        escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
      }
      xml += "<" + name + ">" + escaped + "</" + name + ">";
    }
    return xml + "<sign>" + sign + "</sign></xml>";
  }

  // Tests treat an empty result as no HTTP response at all, as distinct from an error status.
  std::optional<platform::HttpResponse> post(const std::string& body) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = server->baseUrl() + "/pay/unifiedorder";
    request.headers = {{"Content-Type", "text/xml"}};
    request.body = body;
    return platform::sendSynchronousRequest(request);
  }

  // Declared before server, so it is constructed first and destroyed after the server.
  testing_support::TestProcess process;
  std::string key = "0123456789abcdef0123456789abcdef";
  std::unique_ptr<SandboxServer> server;
};

// The answer must echo appid, mch_id and trade_type, carry a prepay_id and be signed with the
// shared key; the server must also log the request body byte for byte.
TEST_F(SandboxServerTest, AnswersASignedOrderWithASignedPrepayId) {
  auto response = post(signedOrder(key));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  auto answer = sandbox::readFlatXml(response->body);
  ASSERT_TRUE(answer);
  EXPECT_EQ(valueOf(*answer, "return_code"), "SUCCESS");
  EXPECT_EQ(valueOf(*answer, "result_code"), "SUCCESS");
  EXPECT_EQ(valueOf(*answer, "appid"), "wx-test-app");
  EXPECT_EQ(valueOf(*answer, "mch_id"), "1900000109");
  EXPECT_EQ(valueOf(*answer, "trade_type"), "APP");
  EXPECT_NE(valueOf(*answer, "prepay_id"), "<none>");
  // Recomputes the sign from the parsed answer with the shared key and compares it to the sign
  // field the server sent.
  EXPECT_EQ(valueOf(*answer, "sign"), sandbox::signFields(*answer, key));
  // WeChat Pay's layout: every value in a CDATA section, one field per line.
  EXPECT_NE(response->body.find("<return_code><![CDATA[SUCCESS]]></return_code>\n"),
            std::string::npos);

  // Exactly one logged request, since SetUp sends none.
  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/pay/unifiedorder");
  EXPECT_EQ(requests[0].body, signedOrder(key));
}

// Three refusals: a correct order signed with another key, a body with no sign, and an unclosed
// document. Each still gets a parseable answer with return_code FAIL and no prepay_id.
TEST_F(SandboxServerTest, RefusesAWrongSign) {
  const std::string cases[] = {
      signedOrder("ffffffffffffffffffffffffffffffff"),
      "<xml><appid>x</appid></xml>",
      "<xml><appid>x</appid>",
  };
  for (const auto& body : cases) {
    SCOPED_TRACE(body);
    auto response = post(body);
    ASSERT_TRUE(response);
    auto answer = sandbox::readFlatXml(response->body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(valueOf(*answer, "return_code"), "FAIL");
    EXPECT_EQ(countOf(*answer, "prepay_id"), 0);
  }
}

// Each mode shapes the following answers: two modes give error statuses, the rest give 200 with no
// prepay_id, one empty, two, or one with a lower-case sign. A prepayId of "*" accepts any value,
// while "" with a count of 1 demands an empty id. The mode stays until it is changed, so the later
// steps set it again.
TEST_F(SandboxServerTest, AnswersInEachTestMode) {
  struct Case {
    UnifiedOrderMode mode;
    long status;
    int prepayIds;
    std::string prepayId;  // "*" any
  };
  const Case cases[] = {
      {UnifiedOrderMode::notFound, 404, 0, ""},      {UnifiedOrderMode::serverError, 500, 0, ""},
      {UnifiedOrderMode::noPrepayId, 200, 0, ""},    {UnifiedOrderMode::emptyPrepayId, 200, 1, ""},
      {UnifiedOrderMode::twoPrepayIds, 200, 2, "*"}, {UnifiedOrderMode::lowerCaseSign, 200, 1, "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    server->setUnifiedOrderMode(c.mode);
    auto response = post(signedOrder(key));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_FALSE(response->body.empty());
    // Error answers are only checked for a non-empty body, not parsed.
    if (c.status != 200) continue;
    auto answer = sandbox::readFlatXml(response->body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(countOf(*answer, "prepay_id"), c.prepayIds);
    if (c.prepayIds > 0 && c.prepayId != "*") {
      EXPECT_EQ(valueOf(*answer, "prepay_id"), c.prepayId);
    }
  }

  // The empty id must be written as an empty CDATA section, not left out.
  server->setUnifiedOrderMode(UnifiedOrderMode::emptyPrepayId);
  EXPECT_NE(post(signedOrder(key))->body.find("<prepay_id><![CDATA[]]></prepay_id>"),
            std::string::npos);

  // This mode sends the right sign in lower case: it differs from signFields' result yet matches
  // it character by character after toupper, as "ab12" against "AB12".
  server->setUnifiedOrderMode(UnifiedOrderMode::lowerCaseSign);
  auto lower = sandbox::readFlatXml(post(signedOrder(key))->body);
  std::string sign = valueOf(*lower, "sign");
  std::string upper = sandbox::signFields(*lower, key);
  EXPECT_NE(sign, upper);
  EXPECT_TRUE(std::equal(sign.begin(), sign.end(), upper.begin(), upper.end(),
                         [](char a, char b) { return std::toupper(a) == b; }));

  // The answer still holds a prepay_id element, but readFlatXml must refuse its bytes.
  server->setUnifiedOrderMode(UnifiedOrderMode::notUtf8);
  auto notUtf8 = post(signedOrder(key));
  ASSERT_TRUE(notUtf8);
  EXPECT_NE(notUtf8->body.find("<prepay_id>"), std::string::npos);
  EXPECT_FALSE(sandbox::readFlatXml(notUtf8->body));  // Expat refuses the bytes
}

// In silence mode the server holds the request open without answering. The test waits until the
// request is logged or the client thread has finished, then stops the server, which must answer
// the held request with 503.
TEST_F(SandboxServerTest, StopsQuicklyWhileHoldingASilentRequest) {
  server->setUnifiedOrderMode(UnifiedOrderMode::silence);
  std::optional<platform::HttpResponse> response;
  // Atomic because the main thread polls it while the client thread writes it; response itself is
  // read only after join.
  std::atomic<bool> clientDone = false;
  std::thread client([&] {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = server->baseUrl() + "/pay/unifiedorder";
    request.body = signedOrder(key);
    response = platform::sendSynchronousRequest(request);
    clientDone = true;
  });
  // A request that never reaches the server (no connection at all) ends the wait too.
  while (server->requests().empty() && !clientDone) {
    // Polls every 5 ms, since the server gives no other signal that the request has arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  server->stop();
  client.join();
  // Released by the stop, not by the client's own 60-second time-out.
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 503);
}

// Starting another server on a port already in use yields nullptr, with the second option true or
// false; the first server still takes all four requests.
TEST_F(SandboxServerTest, NeverSharesItsPort) {
  auto second = SandboxServer::start({key, true, server->port()});
  EXPECT_EQ(second, nullptr);
  auto plain = SandboxServer::start({key, false, server->port()});
  EXPECT_EQ(plain, nullptr);
  // Every connection still reaches the first server.
  for (int i = 0; i < 4; ++i) {
    auto response = post(signedOrder(key));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
  }
  EXPECT_EQ(server->requests().size(), 4u);
}

// serve fixes the status, type and body for one path. A path with nothing served gives no content,
// and both GET requests are logged in order.
TEST_F(SandboxServerTest, ServesFixedContentAtGivenPaths) {
  server->serve("/images/a.png", {200, "image/png", "PNGDATA", {}});
  auto found = platform::loadUrlContent(server->baseUrl() + "/images/a.png");
  EXPECT_EQ(found, "PNGDATA");
  EXPECT_FALSE(platform::loadUrlContent(server->baseUrl() + "/images/b.png"));
  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].path, "/images/b.png");
}

TEST_F(SandboxServerTest, CertificateNamesTheLoopbackWithAStrongKey) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(server->certificatePem().data(),
                      static_cast<int>(server->certificatePem().size())),
      &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
  ASSERT_TRUE(cert);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_GE(EVP_PKEY_get_bits(X509_get0_pubkey(cert.get())), 2048);
  EXPECT_GT(server->port(), 0);
}

// Only the server started with "pay.sandbox.test", reached under that name, gives a body. Another
// name on it, or that name on the unnamed server, gives none, because certificate verification is
// on.
TEST(SandboxByNameTest, ReachedUnderTheNameItsCertificateGivesWithVerificationOn) {
  testing_support::TestProcess process;
  auto named = SandboxServer::start({"unused-key", true, 0, "pay.sandbox.test"});
  auto unnamed = SandboxServer::start({"unused-key", true, 0});
  ASSERT_TRUE(named && unnamed);
  for (auto* server : {named.get(), unnamed.get()}) {
    platform::addTrustedCertificatePem(server->certificatePem());
    server->serve("/where", {200, "text/plain", "here", {}});
  }
  struct Case {
    std::string host;
    int port;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {"pay.sandbox.test", named->port(), "here"},
      {"other.sandbox.test", named->port(), std::nullopt},
      {"pay.sandbox.test", unnamed->port(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " to " + std::to_string(c.port));
    // Sends port 443 of the name to the server's loopback port, so the URL can leave the port out.
    ASSERT_TRUE(platform::addHostRoute({c.host, 443, "127.0.0.1", c.port}));
    EXPECT_EQ(platform::loadUrlContent("https://" + c.host + "/where"), c.body);
  }
}

// makeSelfSignedCertificate adds the asked host as an IP entry when it is a dotted address and as
// a DNS entry otherwise, so "10.1.2.3.test" counts as a name. An empty name adds nothing, names
// holding a comma or a line feed are refused, and evil.test never matches.
TEST(SelfSignedCertificateTest, NamesTheAskedHostBesidesTheLoopback) {
  // A client checks an address against the IP entries alone and a name against the DNS entries
  // alone, so each must be written as what it is.
  enum class Named { no, asDnsName, asAddress };
  struct Case {
    std::string hostName;
    bool made;
    Named named;
  };
  const Case cases[] = {
      {"pay.sandbox.test", true, Named::asDnsName},
      {"pay_sandbox.test", true, Named::asDnsName},
      {"10.1.2.3.test", true, Named::asDnsName},
      {"10.1.2.3", true, Named::asAddress},
      {"192.168.200.17", true, Named::asAddress},
      {"", true, Named::no},
      {"pay.sandbox.test,DNS:evil.test", false, Named::no},
      {"pay.sandbox.test\nDNS:evil.test", false, Named::no},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostName);
    auto identity = sandbox::makeSelfSignedCertificate(c.hostName);
    ASSERT_EQ(identity.has_value(), c.made);
    if (!identity) continue;
    X509* cert = identity->certificate.get();
    EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(cert, "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_host(cert, "evil.test", 0, 0, nullptr), 0);
    if (c.named == Named::no) continue;
    // A host made as a DNS name must match X509_check_host and not X509_check_ip_asc, and an
    // address the other way round.
    EXPECT_EQ(X509_check_host(cert, c.hostName.c_str(), 0, 0, nullptr) == 1,
              c.named == Named::asDnsName);
    EXPECT_EQ(X509_check_ip_asc(cert, c.hostName.c_str(), 0) == 1, c.named == Named::asAddress);
  }
}

}  // namespace
