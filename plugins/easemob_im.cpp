// The IM plug-in.
#include "plugins/easemob_im.h"

#include <memory>
#include <string>

#include "bridge/plugin_result.h"
#include "container/plugin_host.h"

namespace plugins {
namespace {

using bridge::PluginCommand;
using bridge::PluginResult;

// A missing or non-text argument counts as the empty text; the library's error then decides.
std::string textArgument(const PluginCommand& command, std::size_t index) {
  const auto& value = command.argumentAt(index);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Every answer carries only "OK" or "FAIL", so the page learns no error detail.
PluginResult answer(bool ok) {
  return ok ? PluginResult::ok("OK") : PluginResult::error("FAIL");
}

}  // namespace

void EasemobIM::login(const PluginCommand& command) {
  auto& im = clients::ImLibrary::shared();
  // A set flag answers success without reading arguments or contacting the service; the flag is
  // set by the first successful completion below.
  if (im.autoLoginFlag()) {
    pluginHost().sendResult(answer(true), command.callbackId);
    return;
  }
  // The command is answered later, from the completion, not here.
  im.loginAsync(textArgument(command, 0), textArgument(command, 1), imLoginCompletion(command));
}

clients::ImLoginCompletion EasemobIM::imLoginCompletion(const PluginCommand& command) {
  // The completion holds the plug-in strongly, so it stays alive until the log-in ends.
  auto self = std::static_pointer_cast<EasemobIM>(shared_from_this());
  // A copy of the command is kept so the completion can read its callback id after login has
  // returned.
  auto started = std::make_shared<const PluginCommand>(command);
  return [self, started](const std::optional<clients::ImLoginInfo>&,
                         const std::optional<platform::Error>& error) {
    // Success turns automatic log-in on, so the next login answers at once.
    if (!error) clients::ImLibrary::shared().setAutoLoginFlag(true);
    self->pluginHost().sendResult(answer(!error), started->callbackId);
  };
}

void EasemobIM::logout(const PluginCommand& command) {
  auto outcome = clients::ImLibrary::shared().logOffAccount(true);
  // Success needs both an outcome info and no error.
  pluginHost().sendResult(answer(outcome.info && !outcome.error), command.callbackId);
}

void EasemobIM::send(const PluginCommand& command) {
  clients::ImMessageBody body;
  body.type = clients::ImMessageBody::kText;
  body.text = textArgument(command, 1);
  clients::ImMessage message;
  message.receiver = textArgument(command, 0);
  message.bodies.push_back(std::move(body));
  auto sent = clients::ImLibrary::shared().sendTextMessage(message);
  pluginHost().sendResult(answer(!sent.error), command.callbackId);
}

}  // namespace plugins
