/*
 * Builds the whole application for one test. The process options go to TestProcess, the
 * application classes are registered, and the platform launch runs unless the options turn it off.
 * Page access goes through the web view's evaluate, and pageValue wraps an expression in
 * JSON.stringify to read it back as Json. The delegate, view controller and web view accessors
 * depend on launch having happened first, and delegate() throws otherwise.
 */
#include "tests/support/app_harness.h"

#include <gtest/gtest.h>

#include "bridge/js_string.h"
#include "host/app_access.h"

namespace testing_support {

AppHarness::AppHarness() : AppHarness(Options{}) {}

// Classes are registered before any launch, since launch names the delegate class "AppDelegate".
AppHarness::AppHarness(Options options) : process_(options.process) {
  host::registerApplicationClasses();
  if (options.launch) launch();
}

void AppHarness::launch() {
  EXPECT_TRUE(platform::Application::shared().launch("AppDelegate"));
  runUntilIdle();
}

shell::AppDelegate& AppHarness::delegate() {
  auto* delegate = dynamic_cast<shell::AppDelegate*>(platform::Application::shared().delegate());
  // Throws where the delegate is missing or of another type, so a test that skipped launch fails
  // loudly rather than using a null pointer.
  if (delegate == nullptr) throw std::logic_error("the application was not launched");
  return *delegate;
}

std::string AppHarness::page(const std::string& script) {
  auto result = webView().evaluate(script);
  EXPECT_TRUE(result.ok) << script << " raised " << result.text;
  return result.text;
}

platform::Json AppHarness::pageValue(const std::string& expression) {
  std::string text = page("JSON.stringify(" + expression + ")");
  // An expression whose stringify gives no text, such as undefined, becomes an empty Json.
  return text.empty() ? platform::Json() : platform::Json::parse(text, nullptr, false);
}

void AppHarness::call(const std::string& service, const std::string& action,
                      const platform::Json& args) {
  // Service and action are quoted as JavaScript string literals. The args' JSON dump is passed as
  // it stands, as JavaScript source.
  page("app.call(" + bridge::jsStringLiteral(service) + ", " + bridge::jsStringLiteral(action) +
       ", " + args.dump() + ")");
  runUntilIdle();
}

}  // namespace testing_support
