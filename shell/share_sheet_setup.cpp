/*
 * Opens the share library's sheet with either an image URL or an image in memory. Both paths go
 * through setUp, which sets the WeChat and QQ credentials with the link, then sets or clears the
 * library's image URL, then presents the sheet with the share app key and kShareTargets.
 */
#include "shell/share_sheet_setup.h"

#include <vector>

#include "clients/share_library.h"
#include "platform/application.h"
#include "shell/deployment_settings.h"

namespace shell {
namespace {

void setUp(const std::optional<std::string>& text, const std::string& link,
           const std::optional<std::string>& imageUrl, std::shared_ptr<const platform::Image> image,
           std::weak_ptr<clients::ShareDelegate> delegate) {
  const DeploymentSettings& settings = deploymentSettings();
  auto& library = clients::ShareLibrary::shared();
  library.setWeChatCredentials(settings.weChatAppId, settings.weChatAppSecret, link);
  library.setQqCredentials(settings.qqShareAppId, settings.qqShareAppKey, link);
  // The library would prefer an earlier trigger's image URL to the image the plug-in names.
  if (imageUrl) {
    library.setShareImageUrl(*imageUrl);
  } else {
    library.clearShareImageUrl();
  }

  // The root view controller of the application delegate's window presents the sheet; with no
  // delegate or no window, the presenter stays null.
  std::shared_ptr<platform::ViewController> presenter;
  if (auto* appDelegate = platform::Application::shared().delegate()) {
    if (auto* window = appDelegate->window()) presenter = window->rootViewController();
  }
  // The targets are copied from kShareTargets into a fresh vector on each call.
  library.presentShareSheet(
      presenter, settings.shareAppKey, text, std::move(image),
      std::vector<std::string>(std::begin(kShareTargets), std::end(kShareTargets)),
      std::move(delegate));
}

}  // namespace

void openShareSheetWithImageUrl(const std::optional<std::string>& text, const std::string& link,
                                const std::string& imageUrl,
                                std::weak_ptr<clients::ShareDelegate> delegate) {
  setUp(text, link, imageUrl, nullptr, std::move(delegate));
}

void openShareSheetWithImage(const std::optional<std::string>& text, const std::string& link,
                             std::shared_ptr<const platform::Image> image,
                             std::weak_ptr<clients::ShareDelegate> delegate) {
  // No URL is passed, so setUp clears any image URL left by an earlier share before this image is
  // shown.
  setUp(text, link, std::nullopt, std::move(image), std::move(delegate));
}

}  // namespace shell
