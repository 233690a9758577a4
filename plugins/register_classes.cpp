/*
 * Registers each plug-in class under its name with the shared registry, together with the action
 * names that map page calls to member functions.
 */
#include "plugins/register_classes.h"

#include "container/plugin_registry.h"
#include "plugins/app_store.h"
#include "plugins/easemob_im.h"
#include "plugins/img_downloader.h"
#include "plugins/um_share.h"

namespace plugins {

void registerClasses() {
  auto& registry = container::PluginRegistry::shared();
  // Each action name is paired with the member it runs; a member missing from its list gets no
  // name here.
  registry.addClass<EasemobIM>(
      "EasemobIM",
      {{"login", &EasemobIM::login}, {"logout", &EasemobIM::logout}, {"send", &EasemobIM::send}});
  registry.addClass<UMShare>("UMShare", {{"share", &UMShare::share}});
  registry.addClass<APPStore>("APPStore", {{"open", &APPStore::open}});
  registry.addClass<CDVImgDownloader>("CDVImgDownloader",
                                      {{"download", &CDVImgDownloader::download},
                                       {"downloadWithUrl", &CDVImgDownloader::downloadWithUrl}});
}

}  // namespace plugins
