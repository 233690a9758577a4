// WXUtil's HTTP exchange against the local sandbox.
#include "payments/wechat/wx_util.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/trusted_certificates.h"
#include "platform/url_cache.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/test_process.h"

namespace {

using sandbox::SandboxServer;
using sandbox::UnifiedOrderMode;
using wechat::WXUtil;

// Each test gets its own TLS sandbox, whose certificate is trusted before any request is made.
// Members are destroyed in reverse order, so the server stops before the test process ends.
class WXUtilHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = SandboxServer::start({"0123456789abcdef0123456789abcdef", true});
    ASSERT_NE(server, nullptr);
    // Without this the client refuses the sandbox's certificate, and httpSend gives nothing.
    platform::addTrustedCertificatePem(server->certificatePem());
    url = server->baseUrl() + "/pay/unifiedorder";
  }

  testing_support::TestProcess process;
  std::unique_ptr<SandboxServer> server;
  std::string url;
};

TEST_F(WXUtilHttpTest, SendsAnXmlBodyWithItsTwoHeaders) {
  std::string body = "<xml>\n<body>中文</body>\n</xml>";
  ASSERT_TRUE(WXUtil::httpSend(url, "POST", body));
  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // The body, non-ASCII text included, must reach the server byte for byte.
  EXPECT_EQ(requests[0].body, body);
  // A map gives lookup by name. Only the first of any repeated header survives the copy.
  std::map<std::string, std::string> headers(requests[0].headers.begin(),
                                             requests[0].headers.end());
  EXPECT_EQ(headers["Content-Type"], "text/xml");
  EXPECT_EQ(headers["charset"], "UTF-8");
  // Beyond the two headers set on purpose, no Expect line may be added.
  EXPECT_EQ(headers.count("Expect"), 0u);
}

TEST_F(WXUtilHttpTest, GivesTheBodyWhateverTheStatus) {
  struct Case {
    UnifiedOrderMode mode;
    std::string body;
  };
  // Both modes answer with an error status, yet httpSend still hands back the body text rather
  // than nothing.
  const Case cases[] = {
      {UnifiedOrderMode::serverError, "Internal Server Error"},
      {UnifiedOrderMode::notFound, "<html><body>404 Not Found</body></html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server->setUnifiedOrderMode(c.mode);
    EXPECT_EQ(WXUtil::httpSend(url, "POST", "<xml/>"), c.body);
  }
}

TEST_F(WXUtilHttpTest, GivesNothingWithoutAnAnswer) {
  // None of these reaches the server: one does not parse, one is empty, and one names a scheme
  // other than http or https.
  const std::string cases[] = {"not a url", "", "ftp://127.0.0.1/pay/unifiedorder"};
  for (const auto& badUrl : cases) {
    SCOPED_TRACE(badUrl);
    EXPECT_FALSE(WXUtil::httpSend(badUrl, "POST", "<xml/>"));
  }
  // Five seconds of silence end the exchange.
  server->setUnifiedOrderMode(UnifiedOrderMode::silence);
  EXPECT_FALSE(WXUtil::httpSend(url, "POST", "<xml/>"));
  // The only recorded request is the silent one. The bad URLs sent nothing, and the timed-out
  // exchange was not retried.
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(WXUtilHttpTest, LeavesTheUrlCacheAlone) {
  server->serve("/page", {200, "text/plain", "fresh", {}});
  EXPECT_EQ(WXUtil::httpSend(server->baseUrl() + "/page", "GET", ""), "fresh");
  // The client stores a successful GET in the shared cache unless told not to; httpSend's exchange
  // leaves no entry there.
  EXPECT_FALSE(platform::UrlCache::shared().cachedResponse(server->baseUrl() + "/page"));
}

}  // namespace
