// The synchronous HTTP client: one curl easy handle per request, nothing shared between them.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/process.h"
#include "platform/trusted_certificates.h"
#include "platform/url_cache.h"

namespace platform {
namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Beyond this an answer is refused rather than allowed to take all memory.
constexpr size_t kLargestBody = 256u * 1024 * 1024;

// Runs inside curl's C code, so nothing may escape it; returning less than given aborts.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  size_t bytes = size * count;
  if (bytes > kLargestBody - body->size()) return 0;
  try {
    body->append(data, bytes);
  } catch (...) {
    return 0;
  }
  return bytes;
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

// Header texts for curl. A value-less header is written "Name;" so that curl sends it empty
// instead of reading "Name:" as "remove this header".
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
    // A line break would let a value smuggle further headers onto the wire.
    if (name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos || name.empty()) {
      return std::nullopt;
    }
    if (!add(value.empty() ? name + ";" : name + ": " + value)) return std::nullopt;
  }
  if (!hasHeader(request, "Expect") && !add("Expect:")) return std::nullopt;
  if (!hasHeader(request, "Content-Type") && !add("Content-Type:")) return std::nullopt;
  return list;
}

bool isGet(const std::string& method) {
  return method == "GET";
}

}  // namespace

std::optional<HttpResponse> sendSynchronousRequest(const HttpRequest& request) {
  initCurlOnce();
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy || request.method.empty()) return std::nullopt;
  CURL* handle = easy.get();

  auto headers = buildHeaders(request);
  if (!headers) return std::nullopt;

  auto timeout = request.timeout.value_or(kDefaultHttpTimeout);
  if (timeout <= std::chrono::milliseconds::zero()) timeout = kDefaultHttpTimeout;

  std::string body;
  bool ok = curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 16L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count())) ==
                CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body) == CURLE_OK;
  if (!ok) return std::nullopt;

  // The blob replaces curl's default bundle file, so it carries the system bundle too.
  std::string bundle = trustedCertificateBundle();
  if (!bundle.empty()) {
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
    if (curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK) return std::nullopt;
  }

  if (request.method == "HEAD") {
    ok = curl_easy_setopt(handle, CURLOPT_NOBODY, 1L) == CURLE_OK;
  } else if (isGet(request.method) && request.body.empty()) {
    ok = curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else {
    ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
    if (ok && request.method != "POST") {
      ok = curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    }
  }
  if (!ok) return std::nullopt;

  if (curl_easy_perform(handle) != CURLE_OK) return std::nullopt;

  HttpResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(body);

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
