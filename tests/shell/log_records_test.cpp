// Outside values that reach the system log through the application cannot start a record of
// their own: every log call stays one line.
#include <gtest/gtest.h>

#include <string>

#include "clients/im_library.h"
#include "platform/url.h"
#include "tests/support/app_harness.h"

namespace {

bool holdsControl(const std::string& line) {
  for (char ch : line) {
    if (static_cast<unsigned char>(ch) < 0x20) return true;
  }
  return false;
}

class LogRecordsTest : public ::testing::Test {
 protected:
  // Every captured line is free of controls and none begins with `forged` after its stamp.
  void expectOneLinePerRecord(const std::string& forged) {
    for (const auto& line : app.testProcess().logLines()) {
      EXPECT_FALSE(holdsControl(line)) << line;
      EXPECT_EQ(line.find("\n" + forged), std::string::npos) << line;
    }
  }

  testing_support::AppHarness app;
};

TEST_F(LogRecordsTest, HostileShareLinkStaysInItsOwnLines) {
  app.testProcess().clearCaptured();
  // The content decodes to "a", a line feed and a forged image line.
  std::string page = app.webView().url();
  app.viewController().shouldStartLoadWithRequest(
      app.webView(), {page + "#/%5BUMShare%5Da%0Aimg:http://evil%0D%5D%5Bhttps://l%0A.test"},
      platform::NavigationType::Other);
  app.runUntilIdle();
  EXPECT_TRUE(app.testProcess().logContains("content:a\\nimg:http://evil\\r"));
  expectOneLinePerRecord("img:");
}

TEST_F(LogRecordsTest, HostileImSenderStaysInItsLine) {
  app.page(
      "window.EasemobIM.receive = function (from, kind, text) {"
      "  console.log('message from ' + from + ': ' + text); }");
  app.testProcess().clearCaptured();
  clients::ImMessageBody body;
  body.type = clients::ImMessageBody::kText;
  body.text = "hi\r\n2026-01-01 00:00:00.000 url = forged";
  clients::ImLibrary::shared().deliverIncomingMessage(
      clients::ImMessage{"u1\nurl = forged", "worker7", 42, {body}});
  app.runUntilIdle();
  EXPECT_TRUE(app.testProcess().logContains(
      "console: message from u1\\nurl = forged: hi\\r\\n2026-01-01 00:00:00.000 url = forged"));
  expectOneLinePerRecord("url = forged");
  expectOneLinePerRecord("2026-01-01");
}

}  // namespace
