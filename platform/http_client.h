// Synchronous HTTP and HTTPS over libcurl, callable from any thread.
//
// Only http and https are spoken, also when following redirects. Certificates are always
// verified, against the system's CA bundle plus the process's extra trusted certificates
// (trusted_certificates.h). A request without a time-out gets the platform default of 60
// seconds; nothing waits forever.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent exactly as given, in this order; curl adds no Content-Type or Expect of its own.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::chrono::milliseconds> timeout;
  // When false, a successful GET answer is stored in the shared URL cache.
  bool ignoreCachedAnswers = false;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

inline constexpr std::chrono::milliseconds kDefaultHttpTimeout{60'000};

// The answer, whatever its status; none when no answer arrived (no connection, TLS failure,
// time-out, a URL that does not parse, a scheme other than http or https).
std::optional<HttpResponse> sendSynchronousRequest(const HttpRequest& request);

// The body of a 2xx answer to a GET with the default time-out; none otherwise.
std::optional<std::string> loadUrlContent(const std::string& url);

}  // namespace platform
