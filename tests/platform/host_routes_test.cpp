// The process's host routes: which requests they move, which entries they refuse, and that a
// new run of the application starts without them.
#include "platform/host_routes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/http_client.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/test_process.h"

namespace {

using platform::addHostRoute;
using platform::HostRoute;
using sandbox::SandboxServer;

// Port 1 has no listener, so a request there that is not moved gets no answer at once.
constexpr int kUnusedPort = 1;

std::unique_ptr<SandboxServer> plainServer(const std::string& body) {
  auto server = SandboxServer::start({"unused-key", false});
  if (server) server->serve("/where", {200, "text/plain", body, {}});
  return server;
}

std::optional<std::string> fetch(const std::string& url) {
  return platform::loadUrlContent(url);
}

TEST(HostRoutesTest, MovesOnlyTheRoutedHostAndPort) {
  testing_support::TestProcess process;
  auto server = plainServer("here");
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(addHostRoute({"localhost", kUnusedPort, "127.0.0.1", server->port()}));
  struct Case {
    std::string url;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {"http://localhost:1/where", "here"},
      {"http://LocalHost:1/where", "here"},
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
  ASSERT_TRUE(addHostRoute({"LOCALHOST", kUnusedPort, "127.0.0.1", second->port()}));
  EXPECT_EQ(fetch("http://localhost:1/where"), "second");
}

TEST(HostRoutesTest, RefusesEntriesThatAreNotPlainNamesAndPorts) {
  testing_support::TestProcess process;
  auto server = plainServer("here");
  ASSERT_NE(server, nullptr);
  int port = server->port();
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
    EXPECT_EQ(fetch("http://localhost:1/where"), std::nullopt);
  }
}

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
  EXPECT_FALSE(addHostRoute({"localhost", kUnusedPort, "127.0.0.1", 8080}));
}

}  // namespace
