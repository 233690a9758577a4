// A local stand-in of WeChat Pay's merchant API on 127.0.0.1, for tests and development runs.
//
// What it does: listens on 127.0.0.1 alone (a port in use is an error, never shared) over TLS with
// a certificate made at start (or over plain HTTP when asked); answers POST "/pay/unifiedorder" by
// the rules of unified_order.h in the mode it was set to; serves fixed answers at GET (and other
// POST) paths set by the caller; records every request it got. What it does not: keep orders, check
// anything but the request's sign, or speak any other WeChat Pay interface.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/unified_order.h"

namespace sandbox {

struct RecordedRequest {
  std::string method;
  std::string path;
  // As received, by name; only what the client sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct FixedAnswer {
  int status = 200;
  std::string contentType = "application/octet-stream";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // for example "Location"
  // When set, the body goes out chunked, one byte at a time after this pause each.
  std::chrono::milliseconds pauseBeforeEachByte{0};
};

class SandboxServer {
 public:
  struct Options {
    // The merchant's API key that request signs are checked against and answers signed with.
    std::string merchantKey;
    bool tls = true;
    // The port on 127.0.0.1; 0 for any free one.
    int port = 0;
    // A host the certificate names besides 127.0.0.1 and localhost, for clients that reach
    // the server under that name; empty for none.
    std::string hostName = {};
  };

  // Starts listening; none when the certificate or the socket cannot be made, for example
  // when the port is in use or the host name is not a plain one.
  static std::unique_ptr<SandboxServer> start(Options options);
  SandboxServer(const SandboxServer&) = delete;
  SandboxServer& operator=(const SandboxServer&) = delete;
  // Stops at once, also while requests are held in silence.
  ~SandboxServer();

  void stop();
  int port() const;
  // "https://127.0.0.1:PORT" (or http), without a trailing slash.
  std::string baseUrl() const;
  // "127.0.0.1:PORT", as a deployment's host setting.
  std::string host() const;
  // The certificate's PEM text; empty over plain HTTP.
  const std::string& certificatePem() const;

  void setUnifiedOrderMode(UnifiedOrderMode mode);
  void serve(const std::string& path, FixedAnswer answer);
  std::vector<RecordedRequest> requests() const;

 private:
  class Impl;
  explicit SandboxServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sandbox
