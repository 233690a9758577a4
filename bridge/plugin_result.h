// A plug-in's answer to one command: a status and a text message, or none (the page then
// receives null).
#pragma once

#include <optional>
#include <string>

namespace bridge {

enum PluginStatus : int {
  kStatusOk = 1,
  kStatusError = 9,
};

struct PluginResult {
  int status = kStatusOk;
  std::optional<std::string> message;

  static PluginResult ok(std::string message) { return {kStatusOk, std::move(message)}; }
  static PluginResult error(std::optional<std::string> message) {
    return {kStatusError, std::move(message)};
  }
};

}  // namespace bridge
