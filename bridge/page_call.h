// Page calls: JavaScript texts built by native code and evaluated in the main web view, and
// the helpers that fill their formats.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace platform {
class WebView;
}

namespace bridge {

// Evaluates the script in the web view; the result is ignored. The trace shows the script, or
// for the empty script, which calls nothing, "(no call: <whyEmpty>)". While the web view shows
// no page there is nothing to call: the script is not evaluated, and the trace says so.
void callPage(platform::WebView& webView, std::string_view script,
              std::string_view whyEmpty = "the script is empty");
// Whether the web view shows a page; it shows none until a page has loaded.
bool hasPage(const platform::WebView& webView);

// Fills each "%@" of the format, in order, with the next text.
std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> texts);
// A value's "%@" text form: a text unchanged, a number in plain decimal form (0.01, 12),
// a boolean as 1 or 0, an absent or null value as "(null)"; lists and objects as JSON.
std::string textForm(const platform::Json& value);
// The printf "%.0f" form: rounded to the nearest integer, halves to even, no decimal point.
std::string roundedDecimal(double value);

}  // namespace bridge
