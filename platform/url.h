// URL text helpers over libcurl's URL parser, and reference resolution over uriparser. URLs
// stay texts everywhere else; these only take them apart or resolve a reference against a base.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;
  std::string port;      // empty when the URL names none
  std::string path;      // as written (percent escapes kept)
  std::string query;     // without "?"
  std::string fragment;  // without "#"
  bool hasQuery = false;
  bool hasFragment = false;
};

// None when the text is no absolute URL of any scheme.
std::optional<UrlParts> parseUrl(const std::string& url);
// The absolute URL that `reference` names, read against `base` as RFC 3986 section 5.2 says:
// the base's fragment never counts; the reference's query is kept, and its fragment as written.
// Before the fragment, what a URI cannot hold where it stands (blanks, non-ASCII bytes, a "%"
// that starts no escape, brackets outside an IP literal host) is percent-encoded first; an
// IPv6 host comes back written in full. None when it cannot be formed even so.
std::optional<std::string> resolveUrl(const std::string& base, const std::string& reference);
// The local file a file URL names (percent escapes decoded); none for other URLs.
std::optional<std::filesystem::path> filePathOfUrl(const std::string& url);
std::string fileUrlOf(const std::filesystem::path& path);
// The name=value pairs of a query ("a=1&b=2"), as written (no percent-decoding); a pair
// without "=" has the empty value.
std::vector<std::pair<std::string, std::string>> queryItems(std::string_view query);
// The value of the first pair named `name`, as written; none when there is none.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);
// Every byte outside RFC 3986's unreserved set (letters, digits, "-", ".", "_", "~") as "%XX"
// with upper-case hexadecimal digits.
std::string percentEncode(std::string_view text);
// The URL up to, not including, its "#".
std::string urlWithoutFragment(const std::string& url);

}  // namespace platform
