#include "plugins/register_classes.h"

#include "container/plugin_registry.h"
#include "plugins/easemob_im.h"

namespace plugins {

void registerClasses() {
  container::PluginRegistry::shared().addClass<EasemobIM>(
      "EasemobIM",
      {{"login", &EasemobIM::login}, {"logout", &EasemobIM::logout}, {"send", &EasemobIM::send}});
}

}  // namespace plugins
