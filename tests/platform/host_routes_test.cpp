// The process's host routes: which requests they move, which entries they refuse, that a new
// run of the application starts without them, and that a proxy in the environment never comes
// between the application and a routed host.
#include "platform/host_routes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/recording_listener.h"
#include "tests/support/test_process.h"

namespace {

using platform::addHostRoute;
using platform::HostRoute;
using sandbox::SandboxServer;

// Port 1 has no listener, so a request there that is not moved gets no answer at once.
constexpr int kUnusedPort = 1;

// Starts a plain-HTTP sandbox serving /where with the given body. It gives null if the server
// failed to start, which each caller asserts against.
std::unique_ptr<SandboxServer> plainServer(const std::string& body) {
  auto server = SandboxServer::start({"unused-key", false});
  if (server) server->serve("/where", {200, "text/plain", body, {}});
  return server;
}

// Only a successful body counts; a refused, failed or unanswered request gives nullopt.
std::optional<std::string> fetch(const std::string& url) {
  return platform::loadUrlContent(url);
}

TEST(HostRoutesTest, MovesOnlyTheRoutedHostAndPort) {
  testing_support::TestProcess process;
  auto server = plainServer("here");
  ASSERT_NE(server, nullptr);
  // Each route sends connections for one host and port to another address and port.
  ASSERT_TRUE(addHostRoute({"localhost", kUnusedPort, "127.0.0.1", server->port()}));
  ASSERT_TRUE(addHostRoute({"pay_sandbox.test", kUnusedPort, "127.0.0.1", server->port()}));
  struct Case {
    std::string url;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {"http://localhost:1/where", "here"},
      {"http://LocalHost:1/where", "here"},
      // A deployment's host may hold "_".
      {"http://pay_sandbox.test:1/where", "here"},
      {"http://127.0.0.1:1/where", std::nullopt},
      {"http://localhost:2/where", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(fetch(c.url), c.body);
  }
}

TEST(HostRoutesTest, ALaterRouteForTheSameHostAndPortReplacesTheFormer) {
  testing_support::TestProcess process;
  auto first = plainServer("first");
  auto second = plainServer("second");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(addHostRoute({"localhost", kUnusedPort, "127.0.0.1", first->port()}));
  // Host case is ignored when matching an existing route, so this entry replaces the first rather
  // than adding a second.
  ASSERT_TRUE(addHostRoute({"LOCALHOST", kUnusedPort, "127.0.0.1", second->port()}));
  EXPECT_EQ(fetch("http://localhost:1/where"), "second");
}

TEST(HostRoutesTest, RefusesEntriesThatAreNotPlainNamesAndPorts) {
  testing_support::TestProcess process;
  auto server = plainServer("here");
  ASSERT_NE(server, nullptr);
  int port = server->port();
  // Refused: an empty host or address, names holding a colon, comma, blank, brackets or NUL, an
  // address with a port attached, and ports outside 1 to 65535 on either side.
  const HostRoute cases[] = {
      {"", kUnusedPort, "127.0.0.1", port},
      {"localhost:1:127.0.0.1", kUnusedPort, "127.0.0.1", port},
      {"localhost", kUnusedPort, "127.0.0.1:1", port},
      {"localhost,other", kUnusedPort, "127.0.0.1", port},
      {"local host", kUnusedPort, "127.0.0.1", port},
      {"[::1]", kUnusedPort, "127.0.0.1", port},
      {std::string("localhost\0x", 11), kUnusedPort, "127.0.0.1", port},
      {"localhost", 0, "127.0.0.1", port},
      {"localhost", 65536, "127.0.0.1", port},
      {"localhost", kUnusedPort, "127.0.0.1", 0},
      {"localhost", kUnusedPort, "", port},
  };
  for (const auto& route : cases) {
    SCOPED_TRACE(route.host + " " + std::to_string(route.port) + " " + route.address + " " +
                 std::to_string(route.addressPort));
    EXPECT_FALSE(addHostRoute(route));
    // localhost:1 stays unanswered after each refusal, so no refused entry left a route behind.
    EXPECT_EQ(fetch("http://localhost:1/where"), std::nullopt);
  }
}

// The proxy settings of the environment for one test; everything libcurl reads is put back.
class ProxyEnvironment {
 public:
  // Saves each listed variable that is set, clears them all, then sets only the given ones. The
  // destructor clears the list again and restores the saved values, so a variable that was unset
  // before stays unset. Copying is deleted so the restore runs once.
  explicit ProxyEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      if (value != nullptr) saved_[name] = value;
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;
  ~ProxyEnvironment() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  // Only the lowercase http_proxy is listed because libcurl ignores HTTP_PROXY, while it reads the
  // https, all and no proxy settings in either case.
  static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                           "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::map<std::string, std::string> saved_;
};

// A routed host is reached directly with a proxy in the environment; any other host, also one a
// redirect from a routed host leads to, goes through the proxy as the environment says.
TEST(HostRoutesTest, ARoutedHostIsNeverAskedOfTheEnvironmentsProxy) {
  testing_support::TestProcess process;
  testing_support::RecordingListener proxy("from the proxy");
  auto plain = plainServer("here");
  auto tls = SandboxServer::start({"unused-key", true, 0, "pay.sandbox.test"});
  ASSERT_TRUE(proxy.port() != 0 && plain && tls);
  platform::addTrustedCertificatePem(tls->certificatePem());
  tls->serve("/where", {200, "text/plain", "over tls", {}});
  plain->serve("/away",
               {302, "text/plain", "moved", {{"Location", "http://not-routed.test/away"}}});
  // Routes for the default ports, since these URLs carry none.
  ASSERT_TRUE(addHostRoute({"pay.sandbox.test", 443, "127.0.0.1", tls->port()}));
  ASSERT_TRUE(addHostRoute({"plain.sandbox.test", 80, "127.0.0.1", plain->port()}));
  ASSERT_TRUE(addHostRoute({"plain_sandbox.test", 80, "127.0.0.1", plain->port()}));
  // Set after the routes. The loopback exceptions keep the direct base URL off the proxy.
  ProxyEnvironment environment({{"http_proxy", proxy.url()},
                                {"https_proxy", proxy.url()},
                                {"no_proxy", "localhost,127.0.0.1"}});
  struct Case {
    std::string url;
    std::optional<std::string> body;
    std::string askedOfProxy;  // empty: nothing
  };
  // Routed hosts, in any case and with an underscore, never reach the proxy. An unrouted http URL
  // is asked of it in absolute form, and an unrouted https URL opens with CONNECT and gets no body
  // back. A redirect from a routed host to an unrouted one takes the proxy for the second hop.
  const Case cases[] = {
      {"https://pay.sandbox.test/where", "over tls", ""},
      {"https://PAY.Sandbox.test/where", "over tls", ""},
      {"http://plain.sandbox.test/where", "here", ""},
      {"http://plain_sandbox.test/where", "here", ""},
      // The environment's own exceptions still hold.
      {plain->baseUrl() + "/where", "here", ""},
      {"http://not-routed.test/where", "from the proxy",
       "GET http://not-routed.test/where HTTP/1.1"},
      {"https://not-routed.test/where", std::nullopt, "CONNECT not-routed.test:443 HTTP/1.1"},
      {"http://plain.sandbox.test/away", "from the proxy",
       "GET http://not-routed.test/away HTTP/1.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    size_t before = proxy.requestLines().size();
    EXPECT_EQ(fetch(c.url), c.body);
    auto asked = proxy.requestLines();
    // The proxy's log grows by exactly one line when the case expects it to be asked, and by none
    // otherwise.
    ASSERT_EQ(asked.size(), before + (c.askedOfProxy.empty() ? 0 : 1));
    if (!c.askedOfProxy.empty()) {
      EXPECT_EQ(asked.back(), c.askedOfProxy);
    }
  }
}

// Routes add to the environment's list of hosts reached without the proxy, read as libcurl reads
// it: no_proxy when set and not empty, else NO_PROXY; "*" alone for every host.
TEST(HostRoutesTest, TheEnvironmentsExceptionsStandBesideTheRoutes) {
  testing_support::TestProcess process;
  testing_support::RecordingListener proxy("from the proxy");
  auto plain = plainServer("here");
  ASSERT_TRUE(proxy.port() != 0 && plain);
  ASSERT_TRUE(addHostRoute({"plain.sandbox.test", 80, "127.0.0.1", plain->port()}));
  std::string direct = plain->baseUrl() + "/where";
  struct Case {
    std::map<std::string, std::string> exceptions;
    bool proxied;
  };
  const Case cases[] = {
      {{{"no_proxy", "localhost,127.0.0.1"}}, false},
      {{{"no_proxy", "*"}}, false},
      {{{"NO_PROXY", "127.0.0.1"}}, false},
      {{{"no_proxy", ""}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"no_proxy", "localhost"}, {"NO_PROXY", "127.0.0.1"}}, true},
      {{{"no_proxy", "localhost"}}, true},
      {{}, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.exceptions) shown += name + "=" + value + " ";
    SCOPED_TRACE(shown);
    auto variables = c.exceptions;
    // Every case names the recording listener as the HTTP proxy.
    variables["http_proxy"] = proxy.url();
    ProxyEnvironment environment(variables);
    size_t before = proxy.requestLines().size();
    // The routed host answers directly whatever the exceptions say.
    EXPECT_EQ(fetch("http://plain.sandbox.test/where"), "here");
    EXPECT_EQ(fetch(direct), c.proxied ? "from the proxy" : "here");
    auto asked = proxy.requestLines();
    ASSERT_EQ(asked.size(), before + (c.proxied ? 1 : 0));
    if (c.proxied) {
      EXPECT_EQ(asked.back(), "GET " + direct + " HTTP/1.1");
    }
  }
}

// The server outlives both processes. The routes go with the first process, so the second finds
// localhost:1 unrouted and unanswered.
TEST(HostRoutesTest, ANewRunOfTheApplicationStartsWithoutRoutes) {
  auto server = plainServer("here");
  ASSERT_NE(server, nullptr);
  {
    testing_support::TestProcess first;
    ASSERT_TRUE(addHostRoute({"localhost", kUnusedPort, "127.0.0.1", server->port()}));
    ASSERT_EQ(fetch("http://localhost:1/where"), "here");
  }
  testing_support::TestProcess second;
  EXPECT_EQ(fetch("http://localhost:1/where"), std::nullopt);
}

TEST(HostRoutesTest, NoRouteIsKeptWithoutAProcess) {
  // addHostRoute refuses when no test process exists.
  EXPECT_FALSE(addHostRoute({"localhost", kUnusedPort, "127.0.0.1", 8080}));
}

}  // namespace
