// The whole application started for a test, as the platform starts it: classes registered,
// delegate created, launch, first activation, start page loaded, run loop settled. Tests then
// act as the page (through the bridge) or as the outside world, and read back what the page
// received from its JavaScript context.
#pragma once

#include <string>

#include "container/hybrid_view_controller.h"
#include "platform/application.h"
#include "platform/json.h"
#include "platform/web_view.h"
#include "shell/app_delegate.h"
#include "tests/support/test_process.h"

namespace testing_support {

class AppHarness {
 public:
  struct Options {
    TestProcess::Options process;
    bool launch = true;
  };
  AppHarness();
  explicit AppHarness(Options options);

  TestProcess& testProcess() { return process_; }
  void runUntilIdle() { process_.runUntilIdle(); }
  // Launches now (when the options said not to launch at construction).
  void launch();

  platform::Application& application() { return platform::Application::shared(); }
  shell::AppDelegate& delegate();
  container::HybridViewController& viewController() { return *delegate().viewController(); }
  platform::WebView& webView() { return viewController().webView(); }

  // Evaluates script in the page; a page error fails the test. Answers the result's text.
  std::string page(const std::string& script);
  // The value of a page expression, through JSON.
  platform::Json pageValue(const std::string& expression);
  // Runs a plug-in action as the page does (app.call), then lets the run loop settle.
  void call(const std::string& service, const std::string& action,
            const platform::Json& args = platform::Json::array());
  // The page's answers to app.call, in order: {service, action, ok, message}.
  platform::Json answers() { return pageValue("app.answers"); }
  // What the page functions received, in order: {call, args}.
  platform::Json received() { return pageValue("app.received"); }

 private:
  TestProcess process_;
};

}  // namespace testing_support
