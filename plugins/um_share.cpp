// The share plug-in's one action: the share sheet set-up in its plug-in form.
#include "plugins/um_share.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/image.h"
#include "shell/share_sheet_setup.h"

namespace plugins {
namespace {

constexpr const char* kDefaultImageName = "icon.png";

std::optional<std::string> textArgument(const platform::Json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace

void UMShare::share(const bridge::PluginCommand& command) {
  // A missing or mistyped text shares without one; a missing link shares an empty one.
  std::optional<std::string> text = textArgument(command.argumentAt(0));
  std::string link = textArgument(command.argumentAt(1)).value_or("");
  const platform::Json& imageArgument = command.argumentAt(2);

  platform::ImageRef image;
  if (imageArgument.is_null()) {
    image = platform::imageNamed(kDefaultImageName);
  } else if (imageArgument.is_string()) {
    image = platform::imageNamed(imageArgument.get<std::string>());
  }
  // Any other value names no image of the bundle: the sheet opens without one.

  std::shared_ptr<UMShare> self = std::static_pointer_cast<UMShare>(shared_from_this());
  shell::openShareSheetWithImage(text, link, std::move(image),
                                 std::weak_ptr<clients::ShareDelegate>(self));
}

}  // namespace plugins
