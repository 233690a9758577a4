#include "push/register_classes.h"

#include <memory>

#include "container/plugin_registry.h"
#include "push/app_delegate_notification.h"
#include "push/push_plugin.h"
#include "shell/app_delegate.h"

namespace push {

void registerClasses() {
  container::PluginRegistry::shared().addClass<PushPlugin>(
      "PushPlugin",
      {{"register", &PushPlugin::registerForPush},
       {"unregister", &PushPlugin::unregister},
       {"setApplicationIconBadgeNumber", &PushPlugin::setApplicationIconBadgeNumber}});
  // Attached now, before the delegate exists, so that its start step runs first.
  shell::AppDelegate::attachExtension([] { return std::make_unique<AppDelegateNotification>(); });
}

}  // namespace push
