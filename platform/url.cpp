/*
 * Parses and builds URLs through libcurl's URL API and splits query strings by hand. Each call
 * makes a fresh CURLU handle, which CurlUrl frees. part copies one component out and frees curl's
 * copy, giving none when curl returns no such component.
 */
#include "platform/url.h"

#include <curl/curl.h>

#include <memory>

namespace platform {
namespace {
using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
// Lets schemes curl cannot fetch, such as custom app schemes, and spaces in a URL still parse.
constexpr unsigned kFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || text == nullptr) {
    return std::nullopt;
  }
  std::string value(text);
  curl_free(text);
  return value;
}
}  // namespace

std::optional<UrlParts> parseUrl(const std::string& url) {
  CurlUrl handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), kFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  UrlParts parts;
  // Missing components become empty strings; the has-flags tell a query or fragment that is
  // present but empty from one that is absent.
  parts.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
  parts.host = part(handle.get(), CURLUPART_HOST).value_or("");
  parts.port = part(handle.get(), CURLUPART_PORT).value_or("");
  parts.path = part(handle.get(), CURLUPART_PATH).value_or("");
  if (auto query = part(handle.get(), CURLUPART_QUERY)) {
    parts.query = *query;
    parts.hasQuery = true;
  }
  if (auto fragment = part(handle.get(), CURLUPART_FRAGMENT)) {
    parts.fragment = *fragment;
    parts.hasFragment = true;
  }
  return parts;
}

std::optional<std::filesystem::path> filePathOfUrl(const std::string& url) {
  CurlUrl handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), kFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  // A URL with no scheme gives none here, which is unequal to "file" and so is rejected.
  if (part(handle.get(), CURLUPART_SCHEME) != "file") return std::nullopt;
  // The path is percent-decoded, for example "/a%20b" becomes "/a b".
  auto path = part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
  if (!path) return std::nullopt;
  return std::filesystem::path(*path);
}

std::string fileUrlOf(const std::filesystem::path& path) {
  // Made absolute against the working directory and then normalized, for example "x/../y" with
  // working directory "/tmp" becomes "/tmp/y".
  std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  CurlUrl handle(curl_url(), &curl_url_cleanup);
  curl_url_set(handle.get(), CURLUPART_SCHEME, "file", 0);
  curl_url_set(handle.get(), CURLUPART_PATH, absolute.c_str(), CURLU_URLENCODE);
  // If curl gives no URL back, the fallback joins the prefix and the path without any
  // percent-encoding.
  return part(handle.get(), CURLUPART_URL).value_or("file://" + absolute);
}

// Empty pairs are skipped, a missing '=' gives an empty value, and nothing is percent-decoded; for
// example "a=1&&b&c=x=y" gives (a,1), (b,"") and (c,"x=y").
std::vector<std::pair<std::string, std::string>> queryItems(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t start = 0;
  while (start < query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    items.emplace_back(std::string(pair.substr(0, eq)), eq == std::string_view::npos
                                                            ? std::string()
                                                            : std::string(pair.substr(eq + 1)));
  }
  return items;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
  for (auto& [key, value] : queryItems(query)) {
    // When a name appears more than once, the first value wins, and the comparison uses the raw,
    // undecoded key.
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Each byte is handled on its own, so a multibyte character is encoded byte by byte: "é" becomes
  // %C3%A9 and a space becomes %20.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string urlWithoutFragment(const std::string& url) {
  // With no '#', find gives npos and the whole string is returned.
  return url.substr(0, url.find('#'));
}

}  // namespace platform
