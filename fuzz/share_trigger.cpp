// The share trigger: any URL through the main view controller. The sheet opens exactly when
// the URL holds the marker and at least two fields; its content is valid UTF-8, and its
// link and image are the fields of the split.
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
