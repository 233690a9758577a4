// Finds the match texts in the notification's text form and builds the window.toUrl call.
#include "push/alert_routing.h"

#include <cstring>
#include <string_view>

#include "bridge/js_string.h"
#include "bridge/page_call.h"
#include "push/notification_text_form.h"

namespace push {
namespace {

constexpr const char* kNewOrderCall = "window.toUrl('新订单来了,')";
constexpr const char* kTrainingSectionCall = "window.toUrl('Velmora：%@')";
constexpr std::string_view kTrainingSectionPrefix = "Velmora：";
constexpr std::string_view kFullStop = "。";

// The part of the matched alert that the training-section call carries: what follows the
// section's name and colon, up to the first full stop.
std::string trainingSectionText(const NotificationTextForm& form, std::size_t match) {
  // A match can only begin where a real quote opens a value, so it names exactly one entry.
  std::size_t valueOffset = match + std::strlen("alert = \"");
  for (const auto& quoted : form.quotedValues) {
    std::string_view rest(quoted.value);
    if (quoted.offset != valueOffset || !rest.starts_with(kTrainingSectionPrefix)) continue;
    rest.remove_prefix(kTrainingSectionPrefix.size());
    return std::string(rest.substr(0, rest.find(kFullStop)));
  }
  return {};
}

}  // namespace

std::string alertRoutingScript(const std::optional<platform::Json>& notification) {
  if (!notification) return {};
  NotificationTextForm form = describeNotification(*notification);
  if (form.text.find(kNewOrderMatchText) != std::string::npos) return kNewOrderCall;
  auto match = form.text.find(kTrainingSectionMatchText);
  if (match == std::string::npos) return {};
  return bridge::fillFormat(kTrainingSectionCall,
                            {bridge::escapeJsString(trainingSectionText(form, match))});
}

}  // namespace push
