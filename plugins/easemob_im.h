// The IM plug-in: the page logs in to the IM service, logs off and sends text messages.
// All IM work is the IM library's; the plug-in keeps no state of its own.
#pragma once

#include "bridge/plugin_command.h"
#include "clients/im_library.h"
#include "container/plugin.h"

namespace plugins {

class EasemobIM : public container::Plugin {
 public:
  // User name and password in arguments 0 and 1. With automatic log-in on, answers "OK" at
  // once and reads nothing; otherwise answers when the log-in has ended.
  void login(const bridge::PluginCommand& command);
  // Logs off and unbinds the device; "OK" only for a completed log-off.
  void logout(const bridge::PluginCommand& command);
  // Receiver in argument 0, text in argument 1; answered by the library's error alone.
  void send(const bridge::PluginCommand& command);

  // The completion of the log-in that `command` started: answers it, once.
  clients::ImLoginCompletion imLoginCompletion(const bridge::PluginCommand& command);
};

}  // namespace plugins
