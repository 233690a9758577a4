// The store-page plug-in's one action.
#include "plugins/app_store.h"

#include "platform/application.h"
#include "shell/deployment_settings.h"

namespace plugins {

std::string storePageUrl() {
  const auto& settings = shell::deploymentSettings();
  return "itms-apps://" + settings.storeHost +
         "/WebObjects/MZStore.woa/wa/viewSoftware?id=" + settings.storeAppId + "&mt=8";
}

void APPStore::open(const bridge::PluginCommand& /*command*/) {
  // Whether the system could open it changes nothing for the page.
  platform::Application::shared().openUrl(storePageUrl());
}

}  // namespace plugins
