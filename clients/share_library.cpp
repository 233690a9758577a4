/*
 * Keeps the share key, credentials and image URL that the host sets, and runs one share at a time
 * through sheet_. presentShareSheet records the sheet. chooseTarget marks the picked target,
 * starts choosing the image and, when the target has a return scheme, opens its application.
 * handleReturnUrl or finishShare then ends the share and tells the delegate. Each pick gets a
 * number from startedShares_, so an image that finishes loading after a later pick is dropped
 * rather than overwriting the newer share's image.
 */
#include "clients/share_library.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "clients/wechat_library.h"
#include "platform/application.h"
#include "platform/ascii.h"
#include "platform/background_queue.h"
#include "platform/http_client.h"
#include "platform/image.h"
#include "platform/platform_exception.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "platform/trace_text.h"
#include "platform/url.h"

namespace clients {
namespace {
// Comma-separated list for traces: {"qq","wxsession"} gives "qq,wxsession", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

}  // namespace

ShareLibrary& ShareLibrary::shared() {
  return platform::Process::current().shared<ShareLibrary>();
}

void ShareLibrary::setShareAppKey(const std::string& appKey) {
  appKey_ = appKey;
  platform::trace("share", "setShareAppKey");
}

void ShareLibrary::setWeChatCredentials(const std::string& appId, const std::string& appSecret,
                                        const std::string& link) {
  weChat_ = ShareCredentials{appId, appSecret, link};
  WeChatLibrary::shared().registerAppId(appId, "share");
  platform::trace("share", "setWeChatCredentials " + appId + " link " + link);
}

void ShareLibrary::setQqCredentials(const std::string& appId, const std::string& appKey,
                                    const std::string& link) {
  qq_ = ShareCredentials{appId, appKey, link};
  platform::trace("share", "setQqCredentials " + appId + " link " + link);
}

void ShareLibrary::setShareImageUrl(const std::string& url) {
  imageUrl_ = url;
  platform::trace("share", "setShareImageUrl " + url);
}

void ShareLibrary::clearShareImageUrl() {
  imageUrl_.reset();
  platform::trace("share", "clearShareImageUrl");
}

void ShareLibrary::presentShareSheet(std::shared_ptr<platform::ViewController> presenter,
                                     const std::string& appKey,
                                     const std::optional<std::string>& text,
                                     std::shared_ptr<const platform::Image> image,
                                     const std::vector<std::string>& targets,
                                     std::weak_ptr<ShareDelegate> delegate) {
  // Presenting replaces any sheet still in progress without ending it, so that sheet's delegate
  // never hears a result; chosenTarget starts empty.
  sheet_ = ShareSheet{std::move(presenter), appKey, text, std::move(image), targets,
                      std::move(delegate),  {}};
  ++presentations_;
  // The image's size tells a reader which one it is.
  std::string shownImage = sheet_->image ? " with image " + std::to_string(sheet_->image->width()) +
                                               "x" + std::to_string(sheet_->image->height())
                                         : " without image";
  platform::trace("share", "presentShareSheet text " +
                               (text ? platform::quotedText(*text) : std::string("(none)")) +
                               shownImage + " targets " + joined(targets));
}

// WeChat targets return under the WeChat application id, and QQ and Qzone under "tencent" plus the
// QQ id (id 123 gives "tencent123"); a target without credentials, or any other target such as
// sina, has no scheme.
std::optional<std::string> ShareLibrary::returnSchemeOf(const std::string& target) const {
  if ((target == "wxtimeline" || target == "wxsession") && weChat_) return weChat_->appId;
  if ((target == "qq" || target == "qzone") && qq_) return "tencent" + qq_->appId;
  return std::nullopt;
}

bool ShareLibrary::chooseTarget(const std::string& target) {
  if (!sheet_ ||
      std::find(sheet_->targets.begin(), sheet_->targets.end(), target) == sheet_->targets.end()) {
    return false;
  }
  sheet_->chosenTarget = target;
  platform::trace("share", "target chosen " + target);
  auto scheme = returnSchemeOf(target);
  if (!scheme) {
    platform::trace("share", "no application takes " + target +
                                 ": the share stays in the library's own screen until it ends");
  }
  // The image is chosen before the application opens because finishShare below clears sheet_,
  // which chooseImage reads; the image is therefore recorded even for a share that fails at once.
  chooseImage(target);
  if (!scheme) return true;
  bool weChat = target.rfind("wx", 0) == 0;
  std::string app = weChat ? "WeChat" : "QQ";
  if (!platform::Application::shared().openUrl((weChat ? "weixin" : "mqqapi") +
                                               std::string("://share?target=") + target)) {
    platform::trace("share", app + " is not on the device, so the share fails at once");
    // A failed open still answers true, since the target was taken; the delegate hears 500.
    finishShare(kShareFailed);
    return true;
  }
  platform::trace("share", "handed to " + app + "; the share ends when " + app + " returns with " +
                               platform::lowercaseAscii(*scheme) + "://share?code=<n>");
  return true;
}

void ShareLibrary::chooseImage(const std::string& target) {
  SharedImage passed{sheet_->image ? SharedImage::Source::passedImage : SharedImage::Source::none,
                     sheet_->image, target};
  // Clearing first keeps lastSharedImage empty until this pick's image is known, and the new
  // number makes any earlier pick's pending result stale.
  sharedImage_.reset();
  int share = ++startedShares_;
  if (!imageUrl_) {
    recordSharedImage(share, std::move(passed), {});
    return;
  }
  // Text that parseUrl does not accept, such as "icon.png", is taken as a bundle image name and
  // resolved on the calling thread.
  if (!platform::parseUrl(*imageUrl_)) {
    // A bundle look-up is quick and local: no need to leave the main thread.
    if (auto image = platform::imageNamed(*imageUrl_)) {
      recordSharedImage(share,
                        SharedImage{SharedImage::Source::bundleImage, std::move(image), target},
                        *imageUrl_);
    } else {
      recordSharedImage(share, std::move(passed), *imageUrl_,
                        "the bundle has no image named " + platform::quotedText(*imageUrl_));
    }
    return;
  }
  // Loading may take long: it runs off the main thread, which hears the outcome later.
  platform::Process::current().backgroundQueue().post(
      [share, passed = std::move(passed), url = *imageUrl_]() mutable {
        platform::ImageRef image;
        if (auto content = platform::loadUrlContent(url)) {
          try {
            image = platform::imageWithData(std::move(*content));
          } catch (const platform::PlatformException&) {
            image = nullptr;  // unreadable: the passed image stands in
          }
        }
        SharedImage chosen =
            image ? SharedImage{SharedImage::Source::imageUrl, std::move(image), passed.target}
                  : std::move(passed);
        // Recording goes back through the main thread, where recordSharedImage drops the result if
        // another target was picked meanwhile. For example, if picks 1 and 2 both happen before
        // load 1 ends, only pick 2's image is kept.
        platform::runOnMainThread([share, chosen = std::move(chosen), url]() mutable {
          ShareLibrary::shared().recordSharedImage(share, std::move(chosen), url);
        });
      });
}

void ShareLibrary::recordSharedImage(int share, SharedImage image, const std::string& imageUrl,
                                     const std::string& why) {
  if (share != startedShares_) return;  // a later share has started since
  // The reason is added only to the passed and none traces, the cases where the image URL gave
  // nothing.
  std::string because = why.empty() ? "" : ": " + why;
  switch (image.source) {
    case SharedImage::Source::imageUrl:
      platform::trace("share", "share image from " + imageUrl);
      break;
    case SharedImage::Source::bundleImage:
      platform::trace("share", "share image from the bundle's " + imageUrl);
      break;
    case SharedImage::Source::passedImage:
      platform::trace("share", "share image as passed" + because);
      break;
    case SharedImage::Source::none:
      platform::trace("share", "share without image" + because);
      break;
  }
  sharedImage_ = std::move(image);
}

bool ShareLibrary::handleReturnUrl(const std::string& url) {
  // Only a share whose target was picked can be ended by a URL; with no sheet or no pick, the URL
  // is not claimed.
  if (!sheet_ || sheet_->chosenTarget.empty()) return false;
  auto scheme = returnSchemeOf(sheet_->chosenTarget);
  auto parts = platform::parseUrl(url);
  if (!scheme || !parts || parts->host != "share") return false;
  if (parts->scheme != platform::lowercaseAscii(*scheme)) return false;
  auto code = platform::queryValue(parts->query, "code");
  // A missing or non-numeric code ends the share as failed: "code=200" gives 200, while "code=abc"
  // or "code=12x" (text after the digits) gives 500.
  int responseCode = kShareFailed;
  if (code) {
    int parsed = 0;
    auto [end, ec] = std::from_chars(code->data(), code->data() + code->size(), parsed);
    if (ec == std::errc() && end == code->data() + code->size()) responseCode = parsed;
  }
  return finishShare(responseCode);
}

bool ShareLibrary::finishShare(int responseCode) {
  if (!sheet_) return false;
  // The delegate is locked before sheet_ is reset because the weak pointer lives in the sheet.
  // Resetting before the callback means a sheet that the delegate presents from onShareFinished is
  // not wiped out.
  auto delegate = sheet_->delegate.lock();
  sheet_.reset();
  platform::trace("share", "share finished with code " + std::to_string(responseCode));
  // A delegate that is gone, or is only a ShareDelegate, hears nothing, yet the share still ends
  // and this answers true.
  if (auto* receiver = dynamic_cast<ShareResultReceiver*>(delegate.get())) {
    receiver->onShareFinished(ShareResponse{responseCode});
  }
  return true;
}

}  // namespace clients
