// The share trigger: any URL through the main view controller. The sheet opens exactly when
// the URL holds the marker and at least two fields; its text is the first field decoded (or
// none), and its link and image are the fields of the split.
#include <optional>
#include <string>
#include <vector>

#include "clients/share_library.h"
#include "fuzz/support/fuzz_app.h"
#include "platform/utf8.h"
#include "shell/share_trigger.h"

namespace {

struct Split {
  bool found = false;
  std::vector<std::string> fields;
};

// The documented split, written apart from the system's own.
Split splitOf(std::string_view url) {
  Split split;
  auto start = url.find(shell::kShareMarker);
  if (start == std::string_view::npos) return split;
  split.found = true;
  std::string_view tail = url.substr(start + shell::kShareMarker.size());
  tail = tail.substr(0, tail.find(shell::kShareMarker));
  for (;;) {
    auto end = tail.find(shell::kShareFieldSeparator);
    split.fields.emplace_back(tail.substr(0, end));
    if (end == std::string_view::npos) break;
    tail.remove_prefix(end + shell::kShareFieldSeparator.size());
  }
  return split;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUtf8(const std::string& bytes) {
  // The JSON writer's strict reading of UTF-8 replaces nothing in a well-formed text.
  using Json = platform::Json;
  return Json(bytes).dump(-1, ' ', false, Json::error_handler_t::replace) ==
         Json(bytes).dump(-1, ' ', false, Json::error_handler_t::ignore);
}

// The content field as documented, decoded apart from the system's own: every "+" a blank,
// then each "%" with two hexadecimal digits a byte; none for any other "%" or for bytes that
// are not UTF-8.
std::optional<std::string> contentOf(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '+') {
      out += ' ';
    } else if (field[i] != '%') {
      out += field[i];
    } else if (i + 2 < field.size() && hexValue(field[i + 1]) >= 0 && hexValue(field[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(field[i + 1]) * 16 + hexValue(field[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  if (!isUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto& app = fuzzing::app();
  // Half the inputs hang off the start page's own URL.
  std::string url = (data[0] & 1) ? app.webView().url() : std::string();
  url += fuzzing::textOf(data + 1, size - 1);
  Split split = splitOf(url);

  auto& library = clients::ShareLibrary::shared();
  int before = library.presentationCount();
  app.viewController().shouldStartLoadWithRequest(app.webView(), {url},
                                                  platform::NavigationType::Other);
  app.runUntilIdle();
  app.testProcess().clearCaptured();
  bool opens = split.found && split.fields.size() >= 2;
  fuzzing::check(library.presentationCount() == before + (opens ? 1 : 0),
                 "the sheet opens exactly for a marker and two fields", url);
  if (!opens) return 0;
  fuzzing::check(library.currentSheet().has_value(), "an open sheet is there", url);
  const auto& text = library.currentSheet()->text;
  const std::string& field = split.fields[0];
  if (text) fuzzing::check(platform::isValidUtf8(*text), "the content is valid UTF-8", url);
  if (platform::isValidUtf8(field) && field.find_first_of("%+") == std::string::npos) {
    fuzzing::check(text == std::optional<std::string>(field), "plain content stays as it is", url);
  }
  fuzzing::check(text == contentOf(field), "the text is the first field, decoded as documented",
                 url);
  fuzzing::check(
      library.weChatCredentials() && library.weChatCredentials()->link == split.fields[1],
      "the WeChat link is the second field", url);
  fuzzing::check(library.qqCredentials() && library.qqCredentials()->link == split.fields[1],
                 "the QQ link is the second field", url);
  std::string image = split.fields.size() >= 3 ? split.fields[2] : shell::kDefaultShareImage;
  fuzzing::check(library.shareImageUrl() == std::optional<std::string>(image),
                 "the image is the third field or the default", url);
  return 0;
}
