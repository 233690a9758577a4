// Reading a deployment's endpoint host setting as the HTTPS client reads it.
#include "sandbox/endpoint_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each case pairs a raw setting with the host and port expected from sandbox::endpointAddressOf,
// or nullopt where the setting must be refused; a port of 0 in the table means the setting named
// no port.
TEST(EndpointAddressTest, ReadsAHostAndAnOptionalPort) {
  struct Case {
    std::string setting;
    std::optional<std::string> host;
    int port;
  };
  const Case cases[] = {
      {"pay.sandbox.test", "pay.sandbox.test", 0},
      {"pay.sandbox.test:8443", "pay.sandbox.test", 8443},
      {"127.0.0.1:18443", "127.0.0.1", 18443},
      {"127.0.0.1", "127.0.0.1", 0},
      {"localhost:65535", "localhost", 65535},
      {"pay_sandbox.test:8443", "pay_sandbox.test", 8443},
      {"pay_sandbox.test", "pay_sandbox.test", 0},
      {"10.1.2.3:8443", "10.1.2.3", 8443},
      // The client connects where the parser says, so the sandbox must read it the same way.
      {"127.1:18443", "127.0.0.1", 18443},
      {"", std::nullopt, 0},
      {":8443", std::nullopt, 0},
      {"pay.sandbox.test:0", std::nullopt, 0},
      {"pay.sandbox.test:65536", std::nullopt, 0},
      {"pay.sandbox.test:-1", std::nullopt, 0},
      {"pay.sandbox.test:https", std::nullopt, 0},
      {"pay sandbox.test", std::nullopt, 0},
      {"[::1]:8443", std::nullopt, 0},
      {"user@pay.sandbox.test", std::nullopt, 0},
      {"evil.test/@pay.sandbox.test", std::nullopt, 0},
      {"pay.sandbox.test/pay", std::nullopt, 0},
      {"pay.sandbox.test?x", std::nullopt, 0},
      {"pay.sandbox.test#x", std::nullopt, 0},
      {"pay.sandbox.test,DNS:evil.test", std::nullopt, 0},
      {std::string("pay.sandbox.test\0.evil", 22), std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto address = sandbox::endpointAddressOf(c.setting);
    // ASSERT rather than EXPECT, so a mismatch stops the test before *c.host is dereferenced on an
    // empty expectation.
    ASSERT_EQ(address.has_value(), c.host.has_value());
    if (!address) continue;
    EXPECT_EQ(address->host, *c.host);
    EXPECT_EQ(address->port, c.port);
  }
}

}  // namespace
