// The synchronous HTTP client against the local sandbox: schemes, trust, headers on the wire,
// redirects, time-outs, the trace line and the URL cache.
#include "platform/http_client.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/trusted_certificates.h"
#include "platform/url_cache.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/recording_listener.h"
#include "tests/support/test_process.h"

namespace {

using platform::HttpRequest;
using platform::sendSynchronousRequest;
using sandbox::SandboxServer;

// Builds a request from URL, method and body. Headers, timeout and the cache flag keep
// HttpRequest's defaults.
HttpRequest requestTo(std::string url, std::string method = "GET", std::string body = "") {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.body = std::move(body);
  return request;
}

// The two servers are shared by the whole suite: started once, released into raw pointers and
// deleted at the end. What one test serves stays served for later ones, which is why tests use
// paths of their own and count requests before and after. Each test has a fresh TestProcess and
// trusts the TLS server's certificate again in SetUp.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tlsServer = SandboxServer::start({"unused-key", true}).release();
    plainServer = SandboxServer::start({"unused-key", false}).release();
    ASSERT_NE(tlsServer, nullptr);
    ASSERT_NE(plainServer, nullptr);
  }
  static void TearDownTestSuite() {
    delete tlsServer;
    delete plainServer;
  }
  void SetUp() override { platform::addTrustedCertificatePem(tlsServer->certificatePem()); }

  // Returns the headers of the newest request to path, found by walking the log backwards, or an
  // empty map if there is none. A repeated header name keeps the last value written.
  static std::map<std::string, std::string> headersOfLast(const std::string& path) {
    std::map<std::string, std::string> headers;
    auto requests = tlsServer->requests();
    auto it = std::find_if(requests.rbegin(), requests.rend(),
                           [&](const auto& r) { return r.path == path; });
    if (it == requests.rend()) return headers;
    for (const auto& [name, value] : it->headers) headers[name] = value;
    return headers;
  }

  // Counts requests to path. Tests compare counts before and after a call because the log spans
  // the whole suite.
  static size_t requestsTo(const SandboxServer& server, const std::string& path) {
    auto requests = server.requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                             [&](const auto& r) { return r.path == path; }));
  }

  static SandboxServer* tlsServer;
  static SandboxServer* plainServer;
  testing_support::TestProcess process;
};

SandboxServer* HttpClientTest::tlsServer = nullptr;
SandboxServer* HttpClientTest::plainServer = nullptr;

TEST_F(HttpClientTest, SpeaksOnlyHttpAndHttps) {
  tlsServer->serve("/hello", {200, "text/plain", "over tls", {}});
  plainServer->serve("/hello", {200, "text/plain", "in the clear", {}});
  struct Case {
    std::string url;
    std::optional<std::string> body;
  };
  // Only http and https URLs are sent; every other scheme, and any text that does not parse,
  // yields no response.
  const Case cases[] = {
      {tlsServer->baseUrl() + "/hello", "over tls"},
      {plainServer->baseUrl() + "/hello", "in the clear"},
      {"ftp://127.0.0.1:" + std::to_string(plainServer->port()) + "/hello", std::nullopt},
      {"file:///etc/hostname", std::nullopt},
      {"gopher://127.0.0.1:" + std::to_string(plainServer->port()) + "/", std::nullopt},
      {"dict://127.0.0.1:" + std::to_string(plainServer->port()) + "/", std::nullopt},
      {"not a url at all", std::nullopt},
      // No scheme is no URL: a bundle image name must not become a host to look up.
      {"127.0.0.1:" + std::to_string(plainServer->port()) + "/hello", std::nullopt},
      {"icon.png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto response = sendSynchronousRequest(requestTo(c.url));
    // A response exists exactly when a body is expected, and its status is then checked for 200.
    ASSERT_EQ(response.has_value(), c.body.has_value());
    if (response) {
      EXPECT_EQ(response->status, 200);
      EXPECT_EQ(response->body, *c.body);
    }
  }
}

TEST_F(HttpClientTest, RefusesAPeerItDoesNotTrust) {
  // A second sandbox whose certificate the store does not hold yet.
  auto other = SandboxServer::start({"unused-key", true});
  ASSERT_NE(other, nullptr);
  other->serve("/hello", {200, "text/plain", "hi", {}});
  // The handshake fails, so no HTTP request reaches the server's log.
  EXPECT_FALSE(sendSynchronousRequest(requestTo(other->baseUrl() + "/hello")));
  EXPECT_TRUE(other->requests().empty());

  // The store is already in use; a certificate added now counts for the next request.
  platform::addTrustedCertificatePem(other->certificatePem());
  auto response = sendSynchronousRequest(requestTo(other->baseUrl() + "/hello"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "hi");
}

TEST_F(HttpClientTest, ConcurrentRequestsShareTheTrust) {
  tlsServer->serve("/together", {200, "text/plain", "together", {}});
  auto late = SandboxServer::start({"unused-key", true});
  ASSERT_NE(late, nullptr);
  late->serve("/late", {200, "text/plain", "late", {}});
  // Eight threads do three rounds each. Each thread writes only its own slot, so no lock is
  // needed.
  std::vector<int> answered(8, 0);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < answered.size(); ++i) {
    workers.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        auto response = sendSynchronousRequest(requestTo(tlsServer->baseUrl() + "/together"));
        if (response && response->body == "together") ++answered[i];
      }
    });
  }
  // Trust is added while the threads run. All 24 requests must still succeed, and the new
  // certificate counts for the request made after the joins.
  platform::addTrustedCertificatePem(late->certificatePem());
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(answered, std::vector<int>(answered.size(), 3));
  auto response = sendSynchronousRequest(requestTo(late->baseUrl() + "/late"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "late");
}

TEST_F(HttpClientTest, PostCarriesExactlyTheGivenHeaders) {
  // Long enough that curl would otherwise ask "Expect: 100-continue".
  std::string body(4000, 'x');
  HttpRequest request = requestTo(tlsServer->baseUrl() + "/post-headers", "POST", body);
  request.headers = {{"Content-Type", "text/xml"}, {"charset", "UTF-8"}};
  auto response = sendSynchronousRequest(request);
  ASSERT_TRUE(response);
  // Nothing is served at /post-headers, yet the 404 still comes back as a response.
  EXPECT_EQ(response->status, 404);

  auto headers = headersOfLast("/post-headers");
  // Exact match: curl's default Accept, the length and Host it must send, and the caller's two
  // headers. Any further header, such as Expect or User-Agent, fails the test.
  std::map<std::string, std::string> expected = {
      {"Accept", "*/*"},           {"Content-Length", "4000"}, {"Content-Type", "text/xml"},
      {"Host", tlsServer->host()}, {"charset", "UTF-8"},
  };
  EXPECT_EQ(headers, expected);
  auto requests = tlsServer->requests();
  EXPECT_EQ(requests.back().method, "POST");
  EXPECT_EQ(requests.back().body, body);
}

TEST_F(HttpClientTest, PostWithoutContentTypeSendsNone) {
  ASSERT_TRUE(
      sendSynchronousRequest(requestTo(tlsServer->baseUrl() + "/post-bare", "POST", "a=b")));
  auto headers = headersOfLast("/post-bare");
  // curl would otherwise give a POST body a form Content-Type of its own.
  EXPECT_EQ(headers.count("Content-Type"), 0u);
  EXPECT_EQ(headers.count("Expect"), 0u);
}

TEST_F(HttpClientTest, RefusesHeadersThatWouldAddLinesOrBeCut) {
  using namespace std::string_literals;
  const std::string breaks = "not sent: a header would break the header lines";
  const std::string nul = "not sent: a header holds U+0000";
  struct Case {
    std::string name;
    std::string value;
    std::string outcome;
  };
  // CR or LF anywhere, a colon in the name or an empty name would add or split header lines, and a
  // NUL would cut a header short. In either case the whole request is dropped, including the valid
  // Accept beside it.
  const Case cases[] = {
      {"X-Note", "a\r\nX-Injected: 1", breaks},
      {"X-Note\r\nX-Injected", "1", breaks},
      {"X:Note", "1", breaks},
      {"", "1", breaks},
      {"X-Note", "a\nX-Injected: 1", breaks},
      {"X-Note", "a\rX-Injected: 1", breaks},
      {"X-Note\nX-Injected", "1", breaks},
      {"X-Note\rX-Injected", "1", breaks},
      {"Content-Type", "text/xml\0; charset=evil"s, nul},
      {"X-A\0B"s, "1", nul},
      {"X-Note", "\0"s, nul},
  };
  tlsServer->serve("/never", {200, "text/plain", "sent", {}});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " / " + testing::PrintToString(c.value));
    HttpRequest request = requestTo(tlsServer->baseUrl() + "/never");
    request.headers = {{"Accept", "text/plain"}, {c.name, c.value}};
    size_t before = tlsServer->requests().size();
    // Cleared so that the trace read below holds only this request's line.
    process.clearCaptured();
    EXPECT_FALSE(sendSynchronousRequest(request));
    EXPECT_EQ(tlsServer->requests().size(), before);
    auto lines = process.traced("http");
    ASSERT_EQ(lines.size(), 1u);
    // One trace line per request, refused or not: method, URL, body size, then the outcome.
    EXPECT_EQ(lines[0], "GET " + tlsServer->baseUrl() + "/never (0 bytes) -> " + c.outcome);
  }
}

// A header line as a server reads it: the name, and the value without the blanks around it.
std::pair<std::string, std::string> fieldOf(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return {line, ""};
  size_t first = line.find_first_not_of(" \t", colon + 1);
  size_t last = line.find_last_not_of(" \t");
  std::string value = first == std::string::npos ? "" : line.substr(first, last + 1 - first);
  return {line.substr(0, colon), value};
}

// What the peer sees of one header: no request at all, or that header exactly once, under the
// name as given, with the value the caller meant.
TEST_F(HttpClientTest, AHeaderArrivesExactlyAsAskedOrNothingIsSent) {
  const std::string notToken = "not sent: a header name is not an HTTP token";
  const std::string control = "not sent: a header value holds a control character";
  struct Case {
    std::string name;
    std::string value;
    std::optional<std::string> seen;  // none: nothing sent
    std::string outcome = {};
  };
  // Blank-only values read as empty once fieldOf trims them; outer blanks are trimmed the same
  // way, while an inner tab and UTF-8 bytes in a value pass. Names must be tokens: blanks,
  // separators, non-ASCII bytes and DEL are refused. So is any control character in a value other
  // than tab.
  const Case cases[] = {
      {"X-Blank", " ", ""},
      {"X-Blank", "\t", ""},
      {"X-Blank", " \t  ", ""},
      {"X-Empty", "", ""},
      // The caller's empty Accept goes out instead of curl's own, not as "drop curl's own".
      {"Accept", " ", ""},
      {"Accept", "", ""},
      {"accept", "text/plain", "text/plain"},
      {"X-Padded", "  a b\t ", "a b"},
      {"X-Tab", "a\tb", "a\tb"},
      {"X-Utf8", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"X-Signs!#$%&'*+.^_`|~09", "v", "v"},
      {"X-Sp ", "v", std::nullopt, notToken},
      {" X-Sp", "v", std::nullopt, notToken},
      {"X Sp", "v", std::nullopt, notToken},
      {"X\tSp", "v", std::nullopt, notToken},
      {"X(Sp)", "v", std::nullopt, notToken},
      {"X/Sp", "v", std::nullopt, notToken},
      {"X,Sp", "v", std::nullopt, notToken},
      {"X;Sp", "v", std::nullopt, notToken},
      {"X\"Sp", "v", std::nullopt, notToken},
      {"X-\xc3\xa9", "v", std::nullopt, notToken},
      {"X-\x7f", "v", std::nullopt, notToken},
      {"X-Note", "\v", std::nullopt, control},
      {"X-Note", " \f ", std::nullopt, control},
      {"X-Note", "a\x01b", std::nullopt, control},
      {"X-Note", "a\x7f", std::nullopt, control},
  };
  // The peer's record keeps each header line as it was received.
  testing_support::RecordingListener peer;
  ASSERT_NE(peer.port(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " / " + testing::PrintToString(c.value));
    HttpRequest request = requestTo(peer.url() + "/header");
    request.headers = {{c.name, c.value}};
    size_t before = peer.heads().size();
    process.clearCaptured();
    auto response = sendSynchronousRequest(request);
    auto heads = peer.heads();
    auto lines = process.traced("http");
    ASSERT_EQ(lines.size(), 1u);
    if (!c.seen) {
      EXPECT_FALSE(response);
      EXPECT_EQ(heads.size(), before);
      EXPECT_EQ(lines[0], "GET " + peer.url() + "/header (0 bytes) -> " + c.outcome);
      continue;
    }
    ASSERT_TRUE(response);
    // A sent request reaches the peer exactly once.
    ASSERT_EQ(heads.size(), before + 1);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& line : heads.back().headerLines) {
      auto field = fieldOf(line);
      // Names compare without case, so a default Accept from curl beside the caller's would show
      // up as a second field.
      if (platform::lowercaseAscii(field.first) == platform::lowercaseAscii(c.name)) {
        fields.push_back(field);
      }
    }
    // Exactly one field, under the caller's own spelling of the name.
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{c.name, *c.seen}}));
  }
}

// The method goes onto the request line as it stands, so anything but a token would change that
// line or add lines of its own.
TEST_F(HttpClientTest, TheMethodIsSentAsGivenOnlyWhenItIsAToken) {
  using namespace std::string_literals;
  struct Case {
    std::string method;
    bool sent;
  };
  // Letters and token signs such as - . ~ ! pass. A blank, tab, CR, LF, NUL, slash or non-ASCII
  // byte anywhere refuses the request.
  const Case cases[] = {
      {"GET", true},
      {"POST", true},
      {"PUT", true},
      {"DELETE", true},
      {"M-SEARCH.~!", true},
      {"PUT\r\nX-Injected: 1\r\nX-Rest:", false},
      {"GET /smuggled HTTP/1.1\r\nHost: a\r\n\r\nDELETE", false},
      {"PO\0ST"s, false},
      {"POST ", false},
      {" POST", false},
      {"PO ST", false},
      {"GET\t", false},
      {"PUT\n", false},
      {"GET/", false},
      {"G\xc3\x89T", false},
  };
  testing_support::RecordingListener peer;
  ASSERT_NE(peer.port(), 0);
  std::string url = peer.url() + "/method";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.method));
    size_t before = peer.heads().size();
    process.clearCaptured();
    auto response = sendSynchronousRequest(requestTo(url, c.method));
    auto heads = peer.heads();
    auto lines = process.traced("http");
    ASSERT_EQ(lines.size(), 1u);
    if (c.sent) {
      ASSERT_TRUE(response);
      ASSERT_EQ(heads.size(), before + 1);
      // The request line carries the method unchanged.
      EXPECT_EQ(heads.back().requestLine, c.method + " /method HTTP/1.1");
      continue;
    }
    EXPECT_FALSE(response);
    EXPECT_EQ(heads.size(), before);
    // The trace shows <not a token> where the method would be, so the refused bytes never reach
    // the log.
    EXPECT_EQ(lines[0], "<not a token> " + url +
                            " (0 bytes) -> not sent: the method is not an "
                            "HTTP token");
  }
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyToHttpAndHttps) {
  tlsServer->serve("/target", {200, "text/plain", "arrived", {}});
  struct Case {
    std::string location;
    bool followed;
  };
  // An absolute or relative Location on https is followed. A redirect to any other scheme ends
  // with no response at all, not with the 302 itself.
  const Case cases[] = {
      {tlsServer->baseUrl() + "/target", true},
      {"/target", true},
      {"ftp://127.0.0.1:" + std::to_string(plainServer->port()) + "/target", false},
      {"file:///etc/passwd", false},
      {"gopher://127.0.0.1:" + std::to_string(plainServer->port()) + "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // /moved is served anew for each case, replacing the previous Location.
    tlsServer->serve("/moved", {302, "text/plain", "moved", {{"Location", c.location}}});
    auto response = sendSynchronousRequest(requestTo(tlsServer->baseUrl() + "/moved"));
    ASSERT_EQ(response.has_value(), c.followed);
    if (response) {
      EXPECT_EQ(response->body, "arrived");
    }
  }
}

TEST_F(HttpClientTest, NeverRedirectsFromHttpsIntoTheClear) {
  tlsServer->serve("/target", {200, "text/plain", "over tls", {}});
  plainServer->serve("/target", {200, "text/plain", "in the clear", {}});
  struct Case {
    SandboxServer* from;
    SandboxServer* to;
    std::string method;
    int status;
    std::optional<std::string> body;
  };
  // A jump from https to http is refused whatever the method and code. https to https, http to
  // http and http to https are followed, including a 307 POST.
  const Case cases[] = {
      {tlsServer, plainServer, "GET", 302, std::nullopt},
      {tlsServer, plainServer, "POST", 307, std::nullopt},
      {tlsServer, plainServer, "POST", 302, std::nullopt},
      {tlsServer, tlsServer, "POST", 307, "over tls"},
      {plainServer, plainServer, "GET", 302, "in the clear"},
      {plainServer, tlsServer, "GET", 302, "over tls"},
  };
  for (const auto& c : cases) {
    std::string from = c.from->baseUrl() + "/jump";
    std::string to = c.to->baseUrl() + "/target";
    SCOPED_TRACE(c.method + " " + from + " -> " + std::to_string(c.status) + " " + to);
    // /jump on the source server is served again for each case with the new code and Location.
    c.from->serve("/jump", {c.status, "text/plain", "jump", {{"Location", to}}});
    size_t before = c.to->requests().size();
    auto response = sendSynchronousRequest(requestTo(from, c.method, "<xml/>"));
    ASSERT_EQ(response.has_value(), c.body.has_value());
    if (response) {
      EXPECT_EQ(response->body, *c.body);
    } else {
      // A refused hop never reaches the target server.
      EXPECT_EQ(c.to->requests().size(), before);
    }
  }
}

// http -> https -> the end: once a hop was under TLS, the end may not be in the clear, whatever
// the method and the redirect code; the plain server then gets no request at all.
TEST_F(HttpClientTest, NoHopAfterHttpsGoesBackIntoTheClear) {
  tlsServer->serve("/chain-end", {200, "text/plain", "over tls", {}});
  plainServer->serve("/chain-end", {200, "text/plain", "in the clear", {}});
  struct Case {
    std::string method;
    int status;
    SandboxServer* end;
    std::optional<std::string> body;
  };
  // Two methods times five codes times two ends makes twenty cases.
  std::vector<Case> cases;
  for (const char* method : {"GET", "POST"}) {
    for (int status : {301, 302, 303, 307, 308}) {
      cases.push_back({method, status, plainServer, std::nullopt});
      cases.push_back({method, status, tlsServer, "over tls"});
    }
  }
  for (const auto& c : cases) {
    // Paths are unique per case because the shared servers keep each served path for the rest of
    // the suite.
    std::string path = "/chain-" + c.method + "-" + std::to_string(c.status);
    std::string start = plainServer->baseUrl() + path + "-1";
    std::string middle = tlsServer->baseUrl() + path + "-2";
    std::string end = c.end->baseUrl() + "/chain-end";
    SCOPED_TRACE(c.method + " " + std::to_string(c.status) + " " + start + " -> " + middle +
                 " -> " + end);
    plainServer->serve(path + "-1", {c.status, "text/plain", "jump", {{"Location", middle}}});
    tlsServer->serve(path + "-2", {c.status, "text/plain", "jump", {{"Location", end}}});
    size_t middleBefore = requestsTo(*tlsServer, path + "-2");
    size_t endBefore = requestsTo(*c.end, "/chain-end");
    // Only POST carries a body, so only its trace line shows a non-zero size.
    std::string body = c.method == "POST" ? "<xml/>" : "";
    process.clearCaptured();
    auto response = sendSynchronousRequest(requestTo(start, c.method, body));
    ASSERT_EQ(response.has_value(), c.body.has_value());
    // The https middle is always asked once, so any refusal falls on the hop after it.
    EXPECT_EQ(requestsTo(*tlsServer, path + "-2"), middleBefore + 1);
    auto lines = process.traced("http");
    ASSERT_EQ(lines.size(), 1u);
    if (response) {
      EXPECT_EQ(response->body, *c.body);
    } else {
      EXPECT_EQ(requestsTo(*c.end, "/chain-end"), endBefore);
      // The line names the first URL and the original body size; a POST of <xml/> shows (6 bytes).
      EXPECT_EQ(lines[0], c.method + " " + start + " (" + std::to_string(body.size()) +
                              " bytes) -> no answer: refused a redirect from https back to http");
    }
  }
}

// A listening socket that nobody accepts on: it tells whether anyone connected at all.
class Listener {
 public:
  // Listens on loopback and never accepts. The socket is closed on destruction.
  Listener() {
    auto listening = testing_support::listenOnLoopback(8);
    fd_ = listening.socket;
    port_ = listening.port;
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // A finished handshake waits in the queue until accepted.
  bool someoneConnected() const {
    pollfd waiting{fd_, POLLIN, 0};
    // A zero timeout makes poll answer at once, and a readable listening socket means a connection
    // is waiting.
    return ::poll(&waiting, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(HttpClientTest, AHopBackIntoTheClearIsNotEvenConnected) {
  for (const char* method : {"GET", "POST"}) {
    for (int status : {301, 302, 303, 307, 308}) {
      Listener plainEnd;
      ASSERT_NE(plainEnd.port(), 0);
      std::string path = "/unconnected-" + std::string(method) + "-" + std::to_string(status);
      std::string middle = tlsServer->baseUrl() + path;
      std::string end = "http://127.0.0.1:" + std::to_string(plainEnd.port()) + "/end";
      SCOPED_TRACE(std::string(method) + " " + std::to_string(status));
      plainServer->serve(path, {status, "text/plain", "jump", {{"Location", middle}}});
      // The plain server jumps to https, which jumps on to the listener in the clear.
      tlsServer->serve(path, {status, "text/plain", "jump", {{"Location", end}}});
      EXPECT_FALSE(
          sendSynchronousRequest(requestTo(plainServer->baseUrl() + path, method, "<x/>")));
      // No TCP connection reached the plain end at all, which a server's request log alone could
      // not show.
      EXPECT_FALSE(plainEnd.someoneConnected());
    }
  }
}

TEST_F(HttpClientTest, RefusesAUrlHoldingNul) {
  tlsServer->serve("/before", {200, "text/plain", "cut short", {}});
  std::string url = tlsServer->baseUrl() + "/before";
  // The URL now holds a NUL. Read as a C string it would stop at /before, so neither call may send
  // anything.
  url += '\0';
  url += "/after";
  size_t before = tlsServer->requests().size();
  EXPECT_FALSE(sendSynchronousRequest(requestTo(url)));
  EXPECT_FALSE(platform::loadUrlContent(url));
  EXPECT_EQ(tlsServer->requests().size(), before);
  auto lines = process.traced("http");
  ASSERT_FALSE(lines.empty());
  // The trace line names U+0000 as the reason.
  EXPECT_NE(lines.back().find("U+0000"), std::string::npos) << lines.back();
}

TEST_F(HttpClientTest, GivesUpWhenThePeerStaysSilent) {
  auto silent = SandboxServer::start({"unused-key", false});
  ASSERT_NE(silent, nullptr);
  silent->setUnifiedOrderMode(sandbox::UnifiedOrderMode::silence);
  HttpRequest request = requestTo(silent->baseUrl() + "/pay/unifiedorder", "POST", "<xml/>");
  // A 300 ms limit against a server that never answers. The single logged request shows the
  // request arrived and was not retried.
  request.timeout = std::chrono::milliseconds(300);
  EXPECT_FALSE(sendSynchronousRequest(request));
  EXPECT_EQ(silent->requests().size(), 1u);
}

// The time-out counts from the last byte moved, not from the start.
TEST_F(HttpClientTest, TimeOutIsAnIdleLimit) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds pause;
    milliseconds timeout;
    bool answered;
  };
  const Case cases[] = {
      // Ten bytes 150 ms apart take longer than the interval, yet never idle that long; the
      // wide margin keeps a loaded sanitizer run from idling past it.
      {"trickling", milliseconds(150), milliseconds(1'000), true},
      {"silent after the headers", milliseconds(20'000), milliseconds(1'000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own path so its served pause does not replace the other's.
    std::string path = std::string("/slow-") + (c.answered ? "a" : "b");
    tlsServer->serve(path, {200, "text/plain", "0123456789", {}, c.pause});
    HttpRequest request = requestTo(tlsServer->baseUrl() + path);
    request.timeout = c.timeout;
    auto started = std::chrono::steady_clock::now();
    auto response = sendSynchronousRequest(request);
    // Timed from outside so the elapsed time can be compared with the limit.
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(response.has_value(), c.answered);
    if (response) {
      EXPECT_EQ(response->body, "0123456789");
      EXPECT_GT(took, c.timeout);
    } else {
      // Only a guard against hanging until the server gives up.
      EXPECT_LT(took, milliseconds(10'000));
    }
  }
}

TEST_F(HttpClientTest, TracesEachRequestWithoutSecrets) {
  tlsServer->serve("/traced", {200, "text/plain", "12345", {}});
  std::string base = tlsServer->baseUrl();
  // A URL with user info; the trace must drop both the name and the password.
  std::string withUser = "https://user:hunter2@" + tlsServer->host() + "/traced";
  struct Case {
    HttpRequest request;
    std::string line;
  };
  // Every query value is hidden and the fragment is dropped. Headers and bodies are never traced,
  // only their sizes.
  HttpRequest post = requestTo(base + "/traced?sign=SECRET&key=K2&plain#frag", "POST", "abc");
  post.headers = {{"Authorization", "Bearer TOKEN"}};
  // The user-info case traces the URL without it. In the last case, the empty pair between && is
  // dropped, a bare flag stays, =K2 keeps its empty name, and pair=a=b hides everything after the
  // first =.
  const Case cases[] = {
      {requestTo(base + "/traced"), "GET " + base + "/traced (0 bytes) -> 200 (5 bytes)"},
      {post,
       "POST " + base + "/traced?sign=<hidden>&key=<hidden>&plain (3 bytes) -> 200 (5 bytes)"},
      {requestTo(withUser), "GET " + base + "/traced (0 bytes) -> 200 (5 bytes)"},
      {requestTo("ftp://127.0.0.1/x?token=SECRET"),
       "GET ftp://127.0.0.1/x?token=<hidden> (0 bytes) -> not sent: only http and https are "
       "spoken"},
      {requestTo(base + "/traced?code=C0DE&state=ST8"),
       "GET " + base + "/traced?code=<hidden>&state=<hidden> (0 bytes) -> 200 (5 bytes)"},
      {requestTo(base + "/traced?empty=&&flag&=K2&pair=a=b"),
       "GET " + base +
           "/traced?empty=<hidden>&flag&=<hidden>&pair=<hidden> (0 bytes) -> 200 (5 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    process.clearCaptured();
    sendSynchronousRequest(c.request);
    auto lines = process.traced("http");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
    // Neither the request body abc nor the response body 12345 may appear, nor any hidden value.
    for (const char* secret :
         {"SECRET", "K2", "hunter2", "TOKEN", "frag", "abc", "12345", "C0DE", "ST8", "a=b"}) {
      EXPECT_EQ(lines[0].find(secret), std::string::npos) << secret;
    }
  }
}

TEST_F(HttpClientTest, StoresSuccessfulGetAnswersUnlessTold) {
  tlsServer->serve("/cached", {200, "text/plain", "keep me", {}});
  tlsServer->serve("/fresh", {200, "text/plain", "not me", {}});
  tlsServer->serve("/missing", {404, "text/plain", "gone", {}});
  auto& cache = platform::UrlCache::shared();
  std::string cached = tlsServer->baseUrl() + "/cached";
  std::string fresh = tlsServer->baseUrl() + "/fresh";
  std::string missing = tlsServer->baseUrl() + "/missing";

  HttpRequest uncached = requestTo(fresh);
  // Marked to ignore cached answers, so its body must not end up in the cache.
  uncached.ignoreCachedAnswers = true;
  ASSERT_TRUE(sendSynchronousRequest(requestTo(cached)));
  ASSERT_TRUE(sendSynchronousRequest(uncached));
  ASSERT_TRUE(sendSynchronousRequest(requestTo(missing)));

  // Only the plain GET answered with 200 is stored; the flagged request leaves nothing behind, and
  // the 404 is not stored.
  EXPECT_EQ(cache.cachedResponse(cached), "keep me");
  EXPECT_FALSE(cache.cachedResponse(fresh));
  EXPECT_FALSE(cache.cachedResponse(missing));
}

TEST_F(HttpClientTest, LoadUrlContentGivesOnlySuccessfulBodies) {
  // Built with an explicit length so the NUL byte stays in; all six bytes must come back intact.
  tlsServer->serve("/image", {200, "image/png", std::string("\x89PNG\0\x01", 6), {}});
  tlsServer->serve("/broken", {500, "text/plain", "oops", {}});
  EXPECT_EQ(platform::loadUrlContent(tlsServer->baseUrl() + "/image"),
            std::string("\x89PNG\0\x01", 6));
  // A 500 gives nothing here, though sendSynchronousRequest hands back non-2xx answers.
  EXPECT_FALSE(platform::loadUrlContent(tlsServer->baseUrl() + "/broken"));
  EXPECT_FALSE(platform::loadUrlContent("ftp://127.0.0.1/image"));
}

}  // namespace
