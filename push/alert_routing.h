// The alert routing: a notification whose alert begins with the new-order announcement or with
// the training section's name sends the page to it through window.toUrl.
#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace push {

// Looked for in the notification's text form; the new-order one first.
inline constexpr const char* kNewOrderMatchText = "alert = \"\\U65b0\\U8ba2\\U5355\\U6765\\U4e86,";
inline constexpr const char* kTrainingSectionMatchText = "alert = \"Velmora\\Uff1a10";

// The page call for the notification, or the empty text when its alert matches neither.
std::string alertRoutingScript(const std::optional<platform::Json>& notification);

}  // namespace push
