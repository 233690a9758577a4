// Where sandbox-start listens: a port the deployment names, or a free one reached under the
// deployment's host, so that runs never depend on a port nobody else holds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_run.h"
#include "tests/support/test_process.h"

namespace {

using testing_support::HostRun;

// A listening socket on 127.0.0.1, as another program would hold it.
class HeldPort {
 public:
  // `port` 0 takes a free one. When someone else already holds `port`, it stays held.
  explicit HeldPort(int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Without it, connections of an earlier run that linger in TIME_WAIT keep the port from us.
    int yes = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(socket_, 1) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    } else {
      port_ = port;
    }
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  ~HeldPort() { release(); }

  int port() const { return port_; }
  void release() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A port that was free a moment ago.
int freePort() {
  return HeldPort(0).port();
}

std::vector<std::string> sampleScript() {
  auto source = testing_support::sourceDir();
  return testing_support::scriptOptions(
      (source / "bundle").string(), (source / "host" / "scripts" / "sample.hostscript").string());
}

HostRun runHost(const std::vector<std::string>& arguments) {
  return testing_support::runHost(KESTRANE_HOST_PROGRAM, arguments);
}

struct HostProgram : testing_support::HostProgram {
  explicit HostProgram(const std::vector<std::string>& arguments)
      : testing_support::HostProgram(KESTRANE_HOST_PROGRAM, arguments) {}
};

TEST(SandboxPortTest, TheSampleRunPassesWhileAnotherProgramHoldsPort18443) {
  HeldPort other(18443);
  HostRun run = runHost(sampleScript());
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(SandboxPortTest, TwoSampleRunsAtOnceBothPass) {
  HostProgram first(sampleScript());
  // Left unread, the first soon waits with its sandbox up while the second runs.
  ASSERT_TRUE(first.readUntil("sandbox-serve"));
  HostProgram second(sampleScript());
  HostRun secondRun = second.finish();
  HostRun firstRun = first.finish();
  EXPECT_EQ(firstRun.status, 0) << firstRun.output;
  EXPECT_EQ(secondRun.status, 0) << secondRun.output;
}

TEST(SandboxPortTest, ListensWhereTheDeploymentSaysOrAtAFreePort) {
  HeldPort held(0);
  std::string heldPort = std::to_string(held.port());
  std::string inUse =
      "the sandbox did not start: port " + heldPort + " is in use or cannot be bound on 127.0.0.1";
  std::string notAHost = "is not a host name with an optional port";
  struct Case {
    std::string weChatPayHost;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"pay.sandbox.test", 0, "script done"},
      {"pay.sandbox.test:" + std::to_string(freePort()), 0, "script done"},
      {"pay_sandbox.test:" + std::to_string(freePort()), 0, "script done"},
      // The certificate must name an address as one, or the pay fails verification.
      {"10.1.2.3:" + std::to_string(freePort()), 0, "script done"},
      {"127.0.0.1:" + std::to_string(freePort()), 0, "script done"},
      {"127.0.0.1", 0, "script done"},
      {"127.0.0.1:" + heldPort, 1, inUse},
      {"pay.sandbox.test:" + heldPort, 1, inUse},
      {"pay.sandbox.test:0", 1, notAHost},
      {"pay.sandbox.test/pay", 1, notAHost},
  };
  auto folder = testing_support::makeTempDir("kestrane-sandbox-port");
  auto script =
      testing_support::sourceDir() / "tests" / "host" / "fixtures" / "sandbox_pay.hostscript";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weChatPayHost);
    auto bundle = testing_support::copySampleBundle(folder / "bundle",
                                                    [&](platform::Json&, platform::Json& settings) {
                                                      settings["weChatPayHost"] = c.weChatPayHost;
                                                    });
    HostRun run = runHost(testing_support::scriptOptions(bundle.string(), script.string()));
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
