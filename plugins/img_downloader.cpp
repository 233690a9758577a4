// The image-saving plug-in's actions and its background work.
#include "plugins/img_downloader.h"

#include <filesystem>
#include <string>
#include <utility>

#include "container/plugin_host.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/http_client.h"
#include "platform/photo_album.h"
#include "platform/platform_exception.h"
#include "platform/system_log.h"

namespace plugins {
namespace {

using bridge::PluginResult;

constexpr const char* kSaveFailedLine = "Something wrong happened";

std::filesystem::path noCloudFolder() {
  return platform::libraryFolder() / "NoCloud";
}

platform::SaveCompletion completionOn(std::shared_ptr<CDVImgDownloader> plugin) {
  return [plugin = std::move(plugin)](const platform::ImageRef& image,
                                      const std::optional<platform::Error>& error) {
    plugin->imageDidFinishSaving(image, error);
  };
}

}  // namespace

void CDVImgDownloader::download(const bridge::PluginCommand& command) {
  auto self = std::static_pointer_cast<CDVImgDownloader>(shared_from_this());
  pluginHost().runOnBackgroundQueue(
      SaveLibraryImage(std::make_shared<const bridge::PluginCommand>(command), self));
}

void CDVImgDownloader::downloadWithUrl(const bridge::PluginCommand& command) {
  const platform::Json& argument = command.argumentAt(0);
  // Anything but a text forms no URL, so nothing can be loaded from it.
  if (!argument.is_string()) return;
  // Only http and https are loaded, with the platform's time-out.
  std::optional<std::string> content = platform::loadUrlContent(argument.get<std::string>());
  if (!content || content->empty()) return;

  try {
    platform::ImageRef image = platform::imageWithData(std::move(*content));
    auto self = std::static_pointer_cast<CDVImgDownloader>(shared_from_this());
    platform::writeImageToSavedPhotosAlbum(image, completionOn(self));
    pluginHost().sendResult(PluginResult::ok("success"), command.callbackId);
  } catch (const std::exception&) {
    pluginHost().sendResult(PluginResult::error(std::nullopt), command.callbackId);
  }
}

void CDVImgDownloader::imageDidFinishSaving(const platform::ImageRef& /*image*/,
                                            const std::optional<platform::Error>& error) {
  if (error) platform::log(kSaveFailedLine);
}

SaveLibraryImage::SaveLibraryImage(std::shared_ptr<const bridge::PluginCommand> command,
                                   std::shared_ptr<CDVImgDownloader> plugin)
    : command_(std::move(command)), plugin_(std::move(plugin)) {}

void SaveLibraryImage::operator()() const {
  const platform::Json& argument = command_->argumentAt(0);
  if (!argument.is_string()) {
    plugin_->pluginHost().sendResult(
        PluginResult::error("The image path is missing or is not a text"), command_->callbackId);
    return;
  }
  // The argument is appended as it is: without "/" it joins the folder's own name.
  std::string path = noCloudFolder().string() + argument.get<std::string>();

  // Raising on the background queue would end the process; the answer never depends on the
  // read or the save anyway.
  try {
    platform::ImageRef image;
    // Only a file inside NoCloud, once "..", "." and links are resolved, is read.
    if (auto file = platform::resolvedInside(noCloudFolder(), path)) {
      image = platform::imageWithContentsOfFile(*file);
    }
    platform::writeImageToSavedPhotosAlbum(image, completionOn(plugin_));
  } catch (const std::exception&) {
    platform::log(kSaveFailedLine);
  }
  plugin_->pluginHost().sendResult(PluginResult::ok(path), command_->callbackId);
}

}  // namespace plugins
