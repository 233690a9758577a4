// Synchronous HTTP and HTTPS over libcurl, callable from any thread.
//
// Only http and https are spoken, redirects followed; once any hop of a request was https, no
// later hop may be http, whatever the method and the redirect code: the request ends with no
// answer before the plain hop connects (or, on a connection kept from an earlier hop, sends).
// Certificates are always verified, against the process's shared trust store
// (trusted_certificates.h). A proxy the environment names is used as libcurl reads it, except
// for a host the process routes (host_routes.h), which is connected directly. The time-out is an
// idle limit, as the platform's time-out interval is: a request ends when no byte has moved for
// that long (connecting included), however long a steadily arriving answer takes; without one the
// platform default of 60 seconds applies. Each request leaves one trace line ("http"): method, URL
// without user, password or fragment and with each query value shown as "<hidden>"
// ("?code=<hidden>&state=<hidden>"), sizes and status, or why no answer came. Never a header or a
// body.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
  // An HTTP token (RFC 9110's tchar: letters, digits and !#$%&'*+-.^_`|~), sent as it stands.
  std::string method = "GET";
  std::string url;
  // Each goes out once, in this order, as "Name: value" with the name as given and the value's
  // bytes as given. A name is an HTTP token; a value holds no control character but the tab.
  // Blanks around a value are not part of it (RFC 9110), so a value of only blanks and tabs goes
  // out as the empty value, and still goes out. A header given here goes out in place of curl's own
  // of that name (Accept, Host), even when empty; curl adds no Content-Type or Expect of its own.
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
// time-out, a redirect the request may not follow) or nothing was sent: a URL that does not
// parse or holds U+0000, a scheme other than http or https, a method or a header name that is no
// HTTP token, a header value holding a control character other than the tab.
std::optional<HttpResponse> sendSynchronousRequest(const HttpRequest& request);

// The body of a 2xx answer to a GET with the default time-out; none otherwise.
std::optional<std::string> loadUrlContent(const std::string& url);

}  // namespace platform
