// Synchronous HTTP and HTTPS over libcurl, callable from any thread.
//
// Only http and https are spoken, redirects followed; once any hop of a request was https, no
// later hop may be http, whatever the method and the redirect code: the request ends with no
// answer before the plain hop connects (or, on a connection kept from an earlier hop, sends).
// Certificates are always verified, against the process's shared trust store
// (trusted_certificates.h). The time-out is an idle limit, as the platform's time-out interval
// is: a request ends when no byte has moved for that long (connecting included), however long a
// steadily arriving answer takes; without one the platform default of 60 seconds applies. Each
// request leaves one trace line ("http"): method, URL without user, password or fragment and
// with each query value shown as "<hidden>" ("?code=<hidden>&state=<hidden>"), sizes and
// status, or why no answer came. Never a header or a body.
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
// time-out, a URL that does not parse or holds U+0000, a header whose name or value holds CR, LF
// or U+0000 or whose name is empty or holds ":", a scheme other than http or https, a redirect
// the request may not follow).
std::optional<HttpResponse> sendSynchronousRequest(const HttpRequest& request);

// The body of a 2xx answer to a GET with the default time-out; none otherwise.
std::optional<std::string> loadUrlContent(const std::string& url);

}  // namespace platform
