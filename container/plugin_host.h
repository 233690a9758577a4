// What the container gives every plug-in to answer the page and to work in the background.
#pragma once

#include <functional>
#include <string>

#include "bridge/plugin_result.h"

namespace container {

class PluginHost {
 public:
  virtual ~PluginHost() = default;
  // Sends a result to the page's callback; callable from any thread, delivered on the main one.
  virtual void sendResult(const bridge::PluginResult& result, const std::string& callbackId) = 0;
  // Runs work on the container's background queue.
  virtual void runOnBackgroundQueue(std::function<void()> work) = 0;
};

}  // namespace container
