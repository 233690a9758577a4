// The store-page plug-in: sends the user to the application's page in the application store.
#pragma once

#include <string>

#include "bridge/plugin_command.h"
#include "container/plugin.h"

namespace plugins {

class APPStore : public container::Plugin {
 public:
  // Opens the store page; reads nothing from the command and never answers it.
  void open(const bridge::PluginCommand& command);
};

// "itms-apps://<store host>/WebObjects/MZStore.woa/wa/viewSoftware?id=<storeAppId>&mt=8", from
// the deployment's settings.
std::string storePageUrl();

}  // namespace plugins
