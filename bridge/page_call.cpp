/*
 * Evaluates native-built scripts in the web view and builds their texts. callPage traces each
 * script and evaluates it only once hasPage finds a loaded page; fillFormat substitutes texts into
 * "%@" slots, and textForm and roundedDecimal turn values into those texts.
 */
#include "bridge/page_call.h"

#include <charconv>
#include <cstdio>

#include "platform/trace.h"
#include "platform/web_view.h"

namespace bridge {

void callPage(platform::WebView& webView, std::string_view script, std::string_view whyEmpty) {
  if (!hasPage(webView)) {
    platform::trace("page", "(no call: no page is loaded)");
    return;
  }
  if (script.empty()) {
    platform::trace("page", "(no call: " + std::string(whyEmpty) + ")");
  } else {
    platform::trace("page", script);
  }
  // The empty script is still evaluated; only its trace line differs.
  webView.evaluate(script);
}

bool hasPage(const platform::WebView& webView) {
  // The web view keeps its first URL until a page loads; no page of the bundle is about:blank.
  return webView.url() != "about:blank";
}

std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> texts) {
  std::string out;
  auto next = texts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A "%@" with no text left stays literal, and extra texts are ignored: fillFormat("a%@b%@",
    // {"X"}) gives "aXb%@".
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@' && next != texts.end()) {
      out.append(*next++);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string textForm(const platform::Json& value) {
  switch (value.type()) {
    case platform::Json::value_t::string:
      return value.get<std::string>();
    case platform::Json::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case platform::Json::value_t::number_integer:
      return std::to_string(value.get<long long>());
    case platform::Json::value_t::number_unsigned:
      return std::to_string(value.get<unsigned long long>());
    case platform::Json::value_t::number_float: {
      char buffer[400];
      // Fixed notation with the shortest digits that round-trip, so 0.01 gives "0.01" and 1e20
      // gives twenty-one digits; 400 characters hold the widest double.
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>(),
                                     std::chars_format::fixed);
      // If the conversion fails, the JSON dump is the fallback.
      if (ec != std::errc()) return value.dump();
      return std::string(buffer, end);
    }
    case platform::Json::value_t::null:
    case platform::Json::value_t::discarded:
      return "(null)";
    default:
      return value.dump();
  }
}

std::string roundedDecimal(double value) {
  char buffer[400];
  // In the default rounding mode, 2.5 gives "2" and 3.5 gives "4"; the 400-character buffer holds
  // the largest double's roughly 309 digits.
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  return buffer;
}

}  // namespace bridge
