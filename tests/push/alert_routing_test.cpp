// The notification text form and the alert routing that searches it.
#include "push/alert_routing.h"

#include <gtest/gtest.h>

#include <string>

#include "push/notification_text_form.h"

namespace {

using platform::Json;

// Each case names a piece the text form must contain. Letters-only keys are bare and other keys
// are quoted. Non-ASCII characters become \U escapes of UTF-16 code units, so a character above
// U+FFFF gives the pair \Ud83d\Ude00. Nested dictionaries are indented inside their parent.
TEST(NotificationTextForm, PropertiesTheRoutingReliesOn) {
  struct Case {
    const char* name;
    Json notification;
    const char* contains;
  };
  const Case cases[] = {
      {"letters-only key bare, non-ASCII text quoted and escaped",
       {{"alert", "新订单来了,"}},
       R"(alert = "\U65b0\U8ba2\U5355\U6765\U4e86,";)"},
      {"full stop and fullwidth colon",
       {{"alert", "Velmora：10。"}},
       R"(alert = "Velmora\Uff1a10\U3002";)"},
      {"nested entries inside the enclosing text",
       {{"aps", {{"alert", "中"}}}},
       "aps = {\n        alert = \"\\U4e2d\";\n    };"},
      {"other key quoted", {{"my-alert", "中"}}, R"("my-alert" = "\U4e2d";)"},
      {"quote and backslash escaped inside quotes", {{"t", "中\"\\"}}, R"(t = "\U4e2d\"\\";)"},
      {"beyond U+FFFF as two code units", {{"t", "😀"}}, R"(t = "\Ud83d\Ude00";)"},
      {"number bare", {{"badge", 3}}, "badge = 3;"},
      {"dictionaries inside lists", {{"l", {{{"alert", "中"}}}}}, R"(alert = "\U4e2d";)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = push::notificationTextForm(c.notification);
    // Streaming the whole text on failure shows where the expected piece went missing.
    EXPECT_NE(text.find(c.contains), std::string::npos) << text;
  }
}

// An alert matches only at the start of its value, either with the new-order text ending in a
// half-width comma or with the training-section start followed by 10. The training case cuts the
// text at the first full stop and escapes it for a single-quoted script string. When both appear,
// the new-order text wins. A key need only end in alert, but a quoted key or an alert given as a
// dictionary never matches.
TEST(AlertRouting, MatchTextsAndCalls) {
  struct Case {
    const char* name;
    Json notification;
    const char* script;
  };
  const Case cases[] = {
      {"new order", {{"aps", {{"alert", "新订单来了,请查收"}}}}, "window.toUrl('新订单来了,')"},
      {"fullwidth comma", {{"aps", {{"alert", "新订单来了，请查收"}}}}, ""},
      {"later position", {{"aps", {{"alert", "您有新订单来了,"}}}}, ""},
      {"alert as a dictionary", {{"aps", {{"alert", {{"body", "新订单来了,"}}}}}}, ""},
      {"key ending in alert", {{"subalert", "新订单来了,"}}, "window.toUrl('新订单来了,')"},
      {"quoted key", {{"my alert", "新订单来了,"}}, ""},
      {"both beginnings: new order first",
       {{"a", {{"alert", "Velmora：10月集训"}}}, {"b", {{"alert", "新订单来了,"}}}},
       "window.toUrl('新订单来了,')"},
      {"training section up to the full stop",
       {{"aps", {{"alert", "Velmora：10月集训开始。请准时。"}}}},
       "window.toUrl('Velmora：10月集训开始')"},
      {"training section without a full stop",
       {{"aps", {{"alert", "Velmora：10点"}}}},
       "window.toUrl('Velmora：10点')"},
      {"training section text escaped",
       {{"alert", "Velmora：10'\\\n"}},
       R"(window.toUrl('Velmora：10\'\\\n'))"},
      {"training section needs 10", {{"alert", "Velmora：9月"}}, ""},
      {"the matched entry, not an earlier one",
       {{"note", "Velmora：1"}, {"alert", "Velmora：10课"}},
       "window.toUrl('Velmora：10课')"},
      {"no alert", {{"orderId", "A7"}}, ""},
      {"empty", Json::object(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(push::alertRoutingScript(c.notification), c.script);
  }
  // No notification at all gives the same empty script as no match.
  EXPECT_EQ(push::alertRoutingScript(std::nullopt), "");
}

}  // namespace
