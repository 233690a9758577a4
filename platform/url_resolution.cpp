// Reference resolution (RFC 3986 section 5) over uriparser.
#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/url.h"

namespace platform {
namespace {

// Where the authority of a URI reference lies (after "scheme://" or a leading "//", up to the
// path, query or fragment); an empty range when it has none.
std::pair<std::size_t, std::size_t> authorityOf(std::string_view text) {
  auto schemeChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  };
  std::size_t colon = text.find_first_of(":/?#");
  bool hasScheme = colon != std::string_view::npos && colon > 0 && text[colon] == ':' &&
                   std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
                   std::all_of(text.begin() + 1, text.begin() + colon, schemeChar);
  std::size_t start = hasScheme ? colon + 1 : 0;
  if (text.substr(start, 2) != "//") return {0, 0};
  start += 2;
  return {start, std::min(text.find_first_of("/?#", start), text.size())};
}

// Bytes that no URI holds where they stand (blank, non-ASCII, a few marks, a "%" that starts
// no escape, brackets outside an IP literal host) are escaped first, so names and queries a
// page writes as it pleases ("page[1].html", "?ids[]=1") still resolve. Control characters
// stay and make the URL invalid.
std::string escapeStrayBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kMarks = " \"<>\\^`{|}";
  auto isHex = [&](std::size_t i) {
    return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
  };
  auto [hostStart, hostEnd] = authorityOf(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool bracket = (c == '[' || c == ']') && (i < hostStart || i >= hostEnd);
    bool stray = c >= 0x80 || kMarks.find(static_cast<char>(c)) != std::string_view::npos ||
                 (c == '%' && !(isHex(i + 1) && isHex(i + 2))) || bracket;
    if (stray) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A parsed URI and the text it points into.
class ParsedUri {
 public:
  explicit ParsedUri(std::string text) : text_(std::move(text)) {
    const char* errorAt = nullptr;
    ok_ = uriParseSingleUriExA(&uri_, text_.data(), text_.data() + text_.size(), &errorAt) ==
          URI_SUCCESS;
  }
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
  ~ParsedUri() {
    if (ok_) uriFreeUriMembersA(&uri_);
  }
  bool ok() const { return ok_; }
  const UriUriA* get() const { return &uri_; }

 private:
  std::string text_;
  UriUriA uri_{};
  bool ok_ = false;
};

std::optional<std::string> textOf(const UriUriA& uri) {
  int length = 0;
  if (uriToStringCharsRequiredA(&uri, &length) != URI_SUCCESS) return std::nullopt;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  if (uriToStringA(text.data(), &uri, length + 1, nullptr) != URI_SUCCESS) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::optional<std::string> resolveUrl(const std::string& base, const std::string& reference) {
  // The result's fragment is the reference's, taken as written; the base's never counts.
  std::size_t hash = reference.find('#');
  ParsedUri baseUri(escapeStrayBytes(urlWithoutFragment(base)));
  ParsedUri referenceUri(escapeStrayBytes(std::string_view(reference).substr(0, hash)));
  if (!baseUri.ok() || !referenceUri.ok()) return std::nullopt;
  UriUriA resolved{};
  if (uriAddBaseUriExA(&resolved, referenceUri.get(), baseUri.get(), URI_RESOLVE_STRICTLY) !=
      URI_SUCCESS) {
    return std::nullopt;
  }
  auto text = textOf(resolved);
  uriFreeUriMembersA(&resolved);
  if (text && hash != std::string::npos) *text += reference.substr(hash);
  return text;
}

}  // namespace platform
