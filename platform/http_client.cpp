// The synchronous HTTP client: one curl easy handle per request, driven through a multi
// handle so that the time-out can be measured from the last byte moved, to the millisecond.
#include "platform/http_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/host_routes.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "platform/trusted_certificates.h"
#include "platform/url_cache.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Multi = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Beyond this an answer is refused rather than allowed to take all memory.
constexpr size_t kLargestBody = 256u * 1024 * 1024;

// What one transfer has received and when it last moved a byte either way, and whether any of
// its hops so far went over https.
struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
  bool wasUnderTls = false;
  bool refusedTheClear = false;
};

// The callbacks run inside curl's C code, so nothing may escape them.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto* transfer = static_cast<Transfer*>(target);
  size_t bytes = size * count;
  transfer->lastActivity = Clock::now();
  if (bytes > kLargestBody - transfer->body.size()) return 0;
  try {
    transfer->body.append(data, bytes);
  } catch (...) {
    return 0;
  }
  return bytes;
}

size_t noteHeader(char*, size_t size, size_t count, void* target) {
  static_cast<Transfer*>(target)->lastActivity = Clock::now();
  return size * count;
}

int noteProgress(void* target, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(target);
  if (downloaded != transfer->downloaded || uploaded != transfer->uploaded) {
    transfer->downloaded = downloaded;
    transfer->uploaded = uploaded;
    transfer->lastActivity = Clock::now();
  }
  return 0;
}

// Every TLS context of every request shares the process's one store instead of reading
// certificates of its own.
CURLcode useTrustStore(CURL*, void* context, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool hasHeader(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (equalsIgnoringCase(key, name)) return true;
  }
  return false;
}

// RFC 9110's tchar: what a method or a header name may be made of, and nothing that could end
// it or start another line.
bool isHttpToken(std::string_view text) {
  constexpr std::string_view kSigns = "!#$%&'*+-.^_`|~";
  if (text.empty()) return false;
  for (char c : text) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   kSigns.find(c) != std::string_view::npos;
    if (!allowed) return false;
  }
  return true;
}

// The method as the trace may show it.
std::string shownMethod(const std::string& method) {
  return method.empty() || isHttpToken(method) ? method : "<not a token>";
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Why a header cannot go out exactly as given; none when it can.
std::optional<std::string> headerProblem(const std::string& name, const std::string& value) {
  // A header line is a C string to curl: it would be cut at the U+0000, or dropped.
  if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
    return "a header holds U+0000";
  }
  // A line break would let a value smuggle further headers onto the wire.
  if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos) {
    return "a header would break the header lines";
  }
  if (!isHttpToken(name)) return "a header name is not an HTTP token";
  // A field value holds no control character but the tab; curl would even drop a value of only
  // vertical tabs or form feeds, which it takes for blanks.
  for (char c : value) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
      return "a header value holds a control character";
    }
  }
  return std::nullopt;
}

bool hasScheme(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() + 3 &&
         equalsIgnoringCase(url.substr(0, scheme.size()), scheme) &&
         url.substr(scheme.size(), 3) == "://";
}

// Whether the hop curl is at may go on: once one hop was https, a later one over http may not.
bool mayTakeHop(Transfer& transfer) {
  char* url = nullptr;
  if (curl_easy_getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
      url == nullptr) {
    return false;
  }
  if (hasScheme(url, "https")) {
    transfer.wasUnderTls = true;
  } else if (transfer.wasUnderTls) {
    transfer.refusedTheClear = true;
    return false;
  }
  return true;
}

// Runs before each new connection of a hop, so that a plain server is not even connected to.
curl_socket_t openHopSocket(void* target, curlsocktype, curl_sockaddr* address) {
  if (!mayTakeHop(*static_cast<Transfer*>(target))) return CURL_SOCKET_BAD;
  return ::socket(address->family, address->socktype, address->protocol);
}

// Runs before each hop's request is sent, also on a connection kept from an earlier hop.
int checkHop(void* target, char*, char*, int, int) {
  return mayTakeHop(*static_cast<Transfer*>(target)) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// Header texts for curl, from headers headerProblem let through. A value of nothing but blanks
// is the empty value (blanks around a value are not part of it) and is written "Name;", so that
// curl sends it empty instead of reading "Name:" as "remove this header".
std::optional<HeaderList> buildHeaders(const HttpRequest& request) {
  HeaderList list(nullptr, &curl_slist_free_all);
  auto add = [&list](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) return false;
    list.release();
    list.reset(next);
    return true;
  };
  for (const auto& [name, value] : request.headers) {
    bool blank = std::all_of(value.begin(), value.end(), isBlank);
    if (!add(blank ? name + ";" : name + ": " + value)) return std::nullopt;
  }
  if (!hasHeader(request, "Expect") && !add("Expect:")) return std::nullopt;
  if (!hasHeader(request, "Content-Type") && !add("Content-Type:")) return std::nullopt;
  return list;
}

bool isGet(const std::string& method) {
  return method == "GET";
}

std::string partOf(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

// The URL as the trace may show it: no user, password or fragment, and each query value shown
// as "<hidden>", since values may carry tokens; a query item without "=" stays as written.
std::string traceableUrl(CURLU* url) {
  std::string text = partOf(url, CURLUPART_SCHEME) + "://" + partOf(url, CURLUPART_HOST);
  std::string port = partOf(url, CURLUPART_PORT);
  if (!port.empty()) text += ":" + port;
  text += partOf(url, CURLUPART_PATH);
  std::string query = partOf(url, CURLUPART_QUERY);
  if (query.empty()) return text;
  char separator = '?';
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = std::min(query.find('&', start), query.size());
    std::string_view item(query.data() + start, end - start);
    if (!item.empty()) {
      size_t equals = item.find('=');
      text += separator;
      text += item.substr(0, equals);
      if (equals != std::string_view::npos) text += "=<hidden>";
      separator = '&';
    }
    start = end + 1;
  }
  return text;
}

std::string sizeText(size_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// One trace line per request: what went out, and what came back or why nothing did.
void traceRequest(const HttpRequest& request, const std::string& shownUrl,
                  const std::string& outcome) {
  trace("http", shownMethod(request.method) + " " + shownUrl + " (" +
                    sizeText(request.body.size()) + ") -> " + outcome);
}

std::string whyNoAnswer(CURLcode code, std::chrono::milliseconds timeout) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "no answer: no bytes for " + std::to_string(timeout.count()) + " ms";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "no answer: refused a redirect to a scheme this request may not use";
    case CURLE_WRITE_ERROR:
      return "no answer: the body is larger than " + sizeText(kLargestBody);
    default:
      return std::string("no answer: ") + curl_easy_strerror(code);
  }
}

// Runs the transfer until it ends or moves no byte for `timeout`.
CURLcode perform(CURL* handle, const Transfer& transfer, std::chrono::milliseconds timeout) {
  Multi multi(curl_multi_init(), &curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!finished) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      result = CURLE_GOT_NOTHING;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastActivity);
    if (idle >= timeout) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Wake at the latest when the idle limit would be reached.
    auto wait = std::min<std::chrono::milliseconds::rep>((timeout - idle).count() + 1, 1000);
    if (curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait), nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), handle);
  return result;
}

}  // namespace

std::optional<HttpResponse> sendSynchronousRequest(const HttpRequest& request) {
  initCurlOnce();
  // A URL is a C string to curl: anything after a U+0000 would be dropped unseen.
  if (request.url.find('\0') != std::string::npos) {
    traceRequest(request, "<URL with U+0000>", "not sent: the URL holds U+0000");
    return std::nullopt;
  }
  Url url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(),
                           CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    traceRequest(request, "<not a URL>", "not sent: not a URL");
    return std::nullopt;
  }
  std::string shownUrl = traceableUrl(url.get());
  std::string scheme = partOf(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    traceRequest(request, shownUrl, "not sent: only http and https are spoken");
    return std::nullopt;
  }
  if (request.method.empty()) {
    traceRequest(request, shownUrl, "not sent: no method");
    return std::nullopt;
  }
  // curl writes the method onto the request line as it stands: a blank, a line break or a
  // U+0000 in it would change or cut that line, or start another.
  if (!isHttpToken(request.method)) {
    traceRequest(request, shownUrl, "not sent: the method is not an HTTP token");
    return std::nullopt;
  }
  for (const auto& [name, value] : request.headers) {
    if (auto problem = headerProblem(name, value)) {
      traceRequest(request, shownUrl, "not sent: " + *problem);
      return std::nullopt;
    }
  }
  auto headers = buildHeaders(request);
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  TrustStore store = trustedCertificateStore();
  auto routes = curlRoutes();
  if (!headers || !easy || !store || !routes) {
    traceRequest(request, shownUrl, "not sent: out of resources");
    return std::nullopt;
  }
  CURL* handle = easy.get();

  auto timeout = request.timeout.value_or(kDefaultHttpTimeout);
  if (timeout <= std::chrono::milliseconds::zero()) timeout = kDefaultHttpTimeout;

  Transfer transfer;
  transfer.handle = handle;
  // Once a hop of a request is under TLS, no later hop may be in the clear: a request that
  // starts over https follows no redirect to http at all, and mayTakeHop stops a chain that
  // started over http once it has reached https, before it connects or sends.
  const char* redirectSchemes = scheme == "https" ? "https" : "http,https";
  bool ok = curl_easy_setopt(handle, CURLOPT_CURLU, url.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectSchemes) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 16L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            // The shared store replaces curl's own bundle, which would be read afresh per request.
            curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_CONNECT_TO, routes->connectTo.get()) == CURLE_OK &&
            (!routes->noProxy ||
             curl_easy_setopt(handle, CURLOPT_NOPROXY, routes->noProxy->c_str()) == CURLE_OK) &&
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(timeout.count())) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &noteHeader) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &noteProgress) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openHopSocket) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &checkHop) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer) == CURLE_OK;

  if (ok && request.method == "HEAD") {
    ok = curl_easy_setopt(handle, CURLOPT_NOBODY, 1L) == CURLE_OK;
  } else if (ok && isGet(request.method) && request.body.empty()) {
    ok = curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else if (ok) {
    ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
    if (ok && request.method != "POST") {
      ok = curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    }
  }
  if (!ok) {
    traceRequest(request, shownUrl, "not sent: the request cannot be set up");
    return std::nullopt;
  }

  transfer.lastActivity = Clock::now();
  CURLcode result = perform(handle, transfer, timeout);
  if (result != CURLE_OK) {
    traceRequest(request, shownUrl,
                 transfer.refusedTheClear ? "no answer: refused a redirect from https back to http"
                                          : whyNoAnswer(result, timeout));
    return std::nullopt;
  }

  HttpResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  traceRequest(request, shownUrl,
               std::to_string(response.status) + " (" + sizeText(response.body.size()) + ")");

  bool success = response.status >= 200 && response.status <= 299;
  if (success && isGet(request.method) && !request.ignoreCachedAnswers && Process::exists()) {
    UrlCache::shared().storeResponse(request.url, response.body);
  }
  return response;
}

std::optional<std::string> loadUrlContent(const std::string& url) {
  HttpRequest request;
  request.url = url;
  auto response = sendSynchronousRequest(request);
  if (!response || response->status < 200 || response->status > 299) return std::nullopt;
  return std::move(response->body);
}

}  // namespace platform
