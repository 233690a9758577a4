// The share sheet set-up that the page's share trigger and the share plug-in both run:
// WeChat and QQ credentials with the link, then the sheet over the root view controller of
// the application delegate's window, with the share key, the text and the five targets.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
}
namespace clients {
class ShareDelegate;
}

namespace shell {

// The targets, in the order the sheet shows them.
inline constexpr const char* kShareTargets[] = {"qzone", "qq", "wxtimeline", "wxsession", "sina"};

// Trigger form: the image by URL, which the library keeps for later shares; the sheet itself
// gets no image.
void openShareSheetWithImageUrl(const std::optional<std::string>& text, const std::string& link,
                                const std::string& imageUrl,
                                std::weak_ptr<clients::ShareDelegate> delegate);
// Plug-in form: an image of the bundle, or none; the library's image URL is cleared first, so
// the sheet shares the image named here.
void openShareSheetWithImage(const std::optional<std::string>& text, const std::string& link,
                             std::shared_ptr<const platform::Image> image,
                             std::weak_ptr<clients::ShareDelegate> delegate);

}  // namespace shell
