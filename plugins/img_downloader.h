// The image-saving plug-in: saves to the photo album an image that the page stored in the
// "NoCloud" folder under Library (download, worked and answered on the background queue) or
// one fetched from an http or https URL (downloadWithUrl, on the main thread). It is the
// completion target of every save it starts, which only logs a failure.
#pragma once

#include <memory>
#include <optional>

#include "bridge/plugin_command.h"
#include "container/plugin.h"
#include "platform/error.h"
#include "platform/image.h"

namespace plugins {

class CDVImgDownloader : public container::Plugin {
 public:
  // Argument: the file's path below "NoCloud", beginning with "/". Answers status 1 with the
  // full path from the background queue, whether or not an image was read; a path that leads
  // out of "NoCloud" reads nothing.
  void download(const bridge::PluginCommand& command);
  // Argument: the image's URL. Answers "success" once the save has started, status 9 with no
  // message when the platform raises, and nothing when no content came.
  void downloadWithUrl(const bridge::PluginCommand& command);
  // The end of a save this plug-in started; an error is only logged.
  void imageDidFinishSaving(const platform::ImageRef& image,
                            const std::optional<platform::Error>& error);
};

// The background work of one download: keeps the command and the plug-in alive until it has
// run.
class SaveLibraryImage {
 public:
  SaveLibraryImage(std::shared_ptr<const bridge::PluginCommand> command,
                   std::shared_ptr<CDVImgDownloader> plugin);
  void operator()() const;

 private:
  std::shared_ptr<const bridge::PluginCommand> command_;
  std::shared_ptr<CDVImgDownloader> plugin_;
};

}  // namespace plugins
