/*
 * Cuts a page URL into the share trigger's tail and fields, and turns the content field into text,
 * using only string searches and the platform's percent decoder.
 */
#include "shell/share_trigger.h"

#include <algorithm>

#include "platform/utf8.h"

namespace shell {

std::vector<std::string> splitAll(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  // The last piece is added after the loop, so a text without a separator gives one piece and a
  // trailing separator gives an empty last piece: "a%5D%5B" gives "a" and "".
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::optional<ShareTrigger> findShareTrigger(std::string_view url) {
  auto pieces = splitAll(url, kShareMarker);
  if (pieces.size() < 2) return std::nullopt;
  ShareTrigger trigger;
  trigger.tail = pieces[1];
  trigger.fields = splitAll(trigger.tail, kShareFieldSeparator);
  return trigger;
}

std::optional<std::string> decodeShareContent(std::string_view field) {
  std::string spaced(field);
  // The plus signs are replaced before decoding, so an escaped "%2B" still decodes to a plus.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return platform::percentDecodeUtf8(spaced);
}

}  // namespace shell
