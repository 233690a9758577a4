// URL text helpers over libcurl's URL parser. URLs stay texts everywhere else; these only
// take them apart or resolve a reference against a base.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;
  std::string path;      // as written (percent escapes kept)
  std::string query;     // without "?"
  std::string fragment;  // without "#"
  bool hasQuery = false;
  bool hasFragment = false;
};

// None when the text is no absolute URL of any scheme.
std::optional<UrlParts> parseUrl(const std::string& url);
// The absolute URL that `reference` names, read against `base`; none when it cannot be formed.
std::optional<std::string> resolveUrl(const std::string& base, const std::string& reference);
// The local file a file URL names (percent escapes decoded); none for other URLs.
std::optional<std::filesystem::path> filePathOfUrl(const std::string& url);
std::string fileUrlOf(const std::filesystem::path& path);
// The URL up to, not including, its "#".
std::string urlWithoutFragment(const std::string& url);

}  // namespace platform
