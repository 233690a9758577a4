/*
 * Runs callPage on a view with or without a loaded page and checks the single "page" trace line it
 * writes, that no error is traced, and whether the script actually ran in the page.
 */
#include "bridge/page_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/url.h"
#include "platform/web_view.h"
#include "tests/support/test_process.h"

namespace {

TEST(PageCallTest, TheTraceNeverShowsAnEmptyCall) {
  struct Case {
    const char* name;
    std::string script;
    std::string whyEmpty;  // empty: the default
    std::string traced;
    bool withPage = true;
  };
  const Case cases[] = {
      {"a script is shown as it is", "window.x = 1;", "", "window.x = 1;"},
      {"the empty script says so", "", "", "(no call: the script is empty)"},
      {"the caller's reason", "", "nothing matched", "(no call: nothing matched)"},
      // Nothing is evaluated: a page call where no page is loaded is no call.
      {"no page", "window.x = 1;", "", "(no call: no page is loaded)", false},
      {"no page, the empty script", "", "nothing matched", "(no call: no page is loaded)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestProcess process;
    platform::WebView view;
    if (c.withPage) {
      // Loading the bundle's www/index.html is what makes hasPage true; the other cases leave the
      // view without a page.
      view.loadRequest({platform::fileUrlOf(platform::bundleFolder() / "www" / "index.html")});
    }
    ASSERT_EQ(bridge::hasPage(view), c.withPage);
    // Clearing here drops the lines written while loading, so only the call's own trace is
    // compared.
    process.clearCaptured();
    // An empty reason selects the two-argument form, so the default wording is what gets checked.
    if (c.whyEmpty.empty()) {
      bridge::callPage(view, c.script);
    } else {
      bridge::callPage(view, c.script, c.whyEmpty);
    }
    EXPECT_EQ(process.traced("page"), std::vector<std::string>{c.traced});
    EXPECT_TRUE(process.traced("page error").empty());
    // x is a number only when a page is loaded and the script is not empty, which shows that
    // nothing was evaluated in the other cases.
    EXPECT_EQ(view.evaluate("typeof x").text,
              c.withPage && !c.script.empty() ? "number" : "undefined");
  }
}

}  // namespace
