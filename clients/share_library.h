// Stand-in of the social-share library.
//
// Does: keeps the application key, the WeChat and QQ credentials with their link, and the
// image URL (kept for every later share until set again or cleared); registers the WeChat
// application id with the WeChat library; presents the share sheet (records presenter, key, text,
// image, targets and delegate); lets the user pick a target, handing app targets (qzone, qq,
// wxtimeline, wxsession) to their application by URL; ends the share with a response code,
// reported to the delegate's onShareFinished only when the delegate has that operation.
// Return URLs: the target application comes back with "<scheme>://share?code=<n>", where the
// scheme is the WeChat application id for WeChat targets and "tencent<QQ id>" for QQ and
// Qzone; handleReturnUrl passes such a URL to the share waiting for that target.
// What a picked target comes to, as the platform's stand-in has it: WeChat is on the device,
// so a WeChat share waits for WeChat's return URL (or finishShare); QQ is not, so a QQ or
// Qzone share fails at once (code 500); sina has no application and stays in the library's
// own screen until finishShare. The library traces which of these it was.
// The image of a share: when the user picks a target, the image that the image URL gives is
// preferred to the image passed to the sheet, which is used when the URL gives no image; the
// library records and traces which it used. What the image URL gives:
// - an absolute URL: the image loaded from it in the background through the platform's URL
//   loading (which speaks http and https only);
// - any other text, such as the default "icon.png": read as a page author means it, as the
//   name of a bundle image (platform::imageNamed, the name as written); no request is made.
// clearShareImageUrl forgets the image URL, so later shares use the image passed to the sheet.
// Does not: draw anything, or send anything to the share targets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ViewController;
class Image;
}  // namespace platform

namespace clients {

inline constexpr int kShareSucceeded = 200;
inline constexpr int kShareCancelled = 499;
inline constexpr int kShareFailed = 500;

struct ShareResponse {
  int responseCode = 0;
};

// Anything that may be a share sheet's delegate.
class ShareDelegate {
 public:
  virtual ~ShareDelegate() = default;
};

// A delegate that wants to hear how a share ended.
class ShareResultReceiver : public ShareDelegate {
 public:
  virtual void onShareFinished(const ShareResponse& response) = 0;
};

struct ShareCredentials {
  std::string appId;
  std::string secret;  // never traced
  std::string link;
};

struct ShareSheet {
  std::shared_ptr<platform::ViewController> presenter;
  std::string appKey;
  std::optional<std::string> text;
  std::shared_ptr<const platform::Image> image;
  std::vector<std::string> targets;
  std::weak_ptr<ShareDelegate> delegate;
  std::string chosenTarget;  // empty until the user picks one
};

// The image a started share used, recorded once it is known.
struct SharedImage {
  enum class Source { none, imageUrl, bundleImage, passedImage };
  Source source = Source::none;
  std::shared_ptr<const platform::Image> image;
  std::string target;
};

class ShareLibrary {
 public:
  static ShareLibrary& shared();

  void setShareAppKey(const std::string& appKey);
  void setWeChatCredentials(const std::string& appId, const std::string& appSecret,
                            const std::string& link);
  void setQqCredentials(const std::string& appId, const std::string& appKey,
                        const std::string& link);
  void setShareImageUrl(const std::string& url);
  void clearShareImageUrl();
  void presentShareSheet(std::shared_ptr<platform::ViewController> presenter,
                         const std::string& appKey, const std::optional<std::string>& text,
                         std::shared_ptr<const platform::Image> image,
                         const std::vector<std::string>& targets,
                         std::weak_ptr<ShareDelegate> delegate);
  // True when the URL was the return of the share in progress (which then ends).
  bool handleReturnUrl(const std::string& url);

  // The user's side: picks a target of the sheet. App targets open their application and
  // wait for its return URL. False when no sheet is shown or the target is not on it.
  bool chooseTarget(const std::string& target);
  // The share in progress ends with this code (its delegate hears it if it can).
  bool finishShare(int responseCode);

  const std::string& shareAppKey() const { return appKey_; }
  const std::optional<ShareCredentials>& weChatCredentials() const { return weChat_; }
  const std::optional<ShareCredentials>& qqCredentials() const { return qq_; }
  const std::optional<std::string>& shareImageUrl() const { return imageUrl_; }
  // The sheet of the share in progress, if any.
  const std::optional<ShareSheet>& currentSheet() const { return sheet_; }
  int presentationCount() const { return presentations_; }
  // The image of the latest share whose target was picked, once it is known.
  const std::optional<SharedImage>& lastSharedImage() const { return sharedImage_; }

 private:
  std::optional<std::string> returnSchemeOf(const std::string& target) const;
  void chooseImage(const std::string& target);
  // `why` tells, for an image URL that gave nothing without a request, why it did not.
  void recordSharedImage(int share, SharedImage image, const std::string& imageUrl,
                         const std::string& why = {});

  std::string appKey_;
  std::optional<ShareCredentials> weChat_;
  std::optional<ShareCredentials> qq_;
  std::optional<std::string> imageUrl_;
  std::optional<ShareSheet> sheet_;
  int presentations_ = 0;
  std::optional<SharedImage> sharedImage_;
  int startedShares_ = 0;  // shares whose target was picked
};

}  // namespace clients
