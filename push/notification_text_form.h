// The text form of a notification dictionary, in the platform's old property-list style:
//
//   {
//       aps = {
//           alert = "\U65b0\U8ba2\U5355\U6765\U4e86,A7";
//           badge = 3;
//       };
//   }
//
// A key or text made only of ASCII letters, digits, "_" and "." stands bare; any other stands
// between double quotes, where every character outside ASCII is "\U" and the four lowercase
// hexadecimal digits of each UTF-16 code unit, and backslash, double quote and control
// characters are escaped. Nested dictionaries and lists stand inside the enclosing text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/json.h"

namespace push {

struct QuotedText {
  std::size_t offset;  // where the text starts in the form, just after its opening quote
  std::string value;   // the text itself
};

struct NotificationTextForm {
  std::string text;
  // Every text value written between quotes, in order of appearance.
  std::vector<QuotedText> quotedValues;
};

NotificationTextForm describeNotification(const platform::Json& notification);
// The text alone.
std::string notificationTextForm(const platform::Json& notification);

}  // namespace push
