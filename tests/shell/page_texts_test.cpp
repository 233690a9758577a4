// Texts beyond the BMP reach the page as the page's own literals, whatever road they take:
// a command's callback id, its answer, a page call and the page's location.
#include <gtest/gtest.h>

#include <string>

#include "clients/im_library.h"
#include "tests/support/app_harness.h"
#include "tests/support/wide_texts.h"

namespace {

TEST(PageTextsTest, EveryRoadGivesThePageItsOwnLiteral) {
  testing_support::AppHarness app;
  for (const char* text : testing_support::kTextsBeyondTheBmp) {
    SCOPED_TRACE(text);
    app.page(std::string("var lit = '") + text + "'; app.answers = []; app.received = [];" +
             " var id = app.call(lit, 'x', []); location.hash = '#/' + lit;");
    clients::ImMessageBody body;
    body.type = clients::ImMessageBody::kText;
    body.text = text;
    clients::ImLibrary::shared().deliverIncomingMessage({text, "worker7", 1, {body}});
    app.runUntilIdle();
    const char* checks[] = {
        "id.replace(/#[0-9]+$/, '') === lit",
        "app.answers.length === 1 && "
        "app.answers[0].message === \"No plug-in is mapped to the service '\" + lit + \"'\"",
        "app.received.length === 1 && app.received[0].args[0] === lit && "
        "app.received[0].args[2] === lit",
        "location.hash === '#/' + lit",
    };
    for (const char* check : checks) EXPECT_EQ(app.pageValue(check), true) << check;
  }
}

}  // namespace
