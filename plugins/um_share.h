// The share plug-in: the page opens the share sheet with a text, a link and an image of the
// application bundle. It is the sheet's delegate but takes no result, so the page never hears
// how such a share ended.
#pragma once

#include "bridge/plugin_command.h"
#include "clients/share_library.h"
#include "container/plugin.h"

namespace plugins {

class UMShare : public container::Plugin, public clients::ShareDelegate {
 public:
  // Arguments: text, link, and the name of a bundle image ("icon.png" when missing or null).
  // Sends no result and makes no page call.
  void share(const bridge::PluginCommand& command);
};

}  // namespace plugins
