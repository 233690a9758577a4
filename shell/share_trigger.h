// The share trigger in a page URL: "#/%5BUMShare%5D" followed by fields separated by
// "%5D%5B" (content, link, image URL). Matching is exact and case-sensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::string_view kShareMarker = "#/%5BUMShare%5D";
inline constexpr std::string_view kShareFieldSeparator = "%5D%5B";
inline constexpr const char* kDefaultShareImage = "icon.png";

struct ShareTrigger {
  std::string tail;                 // between the first marker and a second one, or the end
  std::vector<std::string> fields;  // the tail cut at every separator
};

// The pieces of `text` between the separators, as many as there are separators plus one.
std::vector<std::string> splitAll(std::string_view text, std::string_view separator);
// None when the URL holds no marker.
std::optional<ShareTrigger> findShareTrigger(std::string_view url);
// The content field's text: every "+" a blank, then percent-decoded as UTF-8; none when an
// escape is malformed or the bytes are not UTF-8.
std::optional<std::string> decodeShareContent(std::string_view field);

}  // namespace shell
