// Commands of the application's start, its page, its window and the share sheet.
#include <chrono>
#include <string>

#include "clients/share_library.h"
#include "host/app_access.h"
#include "host/commands.h"
#include "platform/application.h"
#include "platform/process.h"

namespace host {
namespace {

std::optional<std::string> needsPage() {
  // Each command that touches the page checks this first, so a missing web view becomes an error
  // text instead of a null dereference.
  if (mainWebView() == nullptr) return "the application has no main web view";
  return std::nullopt;
}

std::optional<std::string> evaluateInPage(const std::string& script) {
  if (auto problem = needsPage()) return problem;
  auto result = mainWebView()->evaluate(script);
  // Only a raised error matters here; the value of the script itself is ignored.
  if (!result.ok) return "the page raised " + result.text;
  return std::nullopt;
}

}  // namespace

void registerShellCommands(CommandRegistry& registry) {
  registry.add("page",
               {"page <javascript>", "runs script in the page, as the user's action there would",
                someArgument, evaluateInPage});
  registry.add("expect",
               {"expect <javascript>", "the expression must be true in the page, or the run fails",
                someArgument, [](const std::string& expression) {
                  if (auto problem = needsPage()) return problem;
                  // The double negation turns any value into a boolean, so the text is exactly
                  // "true" or "false". The parentheses keep an expression such as "a || b" whole.
                  // For example, "1" yields "true" and "0" yields "false".
                  auto result = mainWebView()->evaluate("!!(" + expression + ")");
                  if (!result.ok) {
                    return std::optional<std::string>("the page raised " + result.text);
                  }
                  if (result.text != "true") {
                    return std::optional<std::string>("not true: " + expression);
                  }
                  return std::optional<std::string>();
                }});
  registry.add("navigate", {"navigate <url>", "native code asks the main web view for a URL",
                            someArgument, [](const std::string& url) {
                              if (auto problem = needsPage()) return problem;
                              // Any effect of the load shows up when the session runs the loop
                              // until idle after this line.
                              mainWebView()->loadRequest({url});
                              return std::optional<std::string>();
                            }});
  registry.add("activate",
               {"activate", "the application becomes active", noArgument, [](const std::string&) {
                  platform::Application::shared().activate();
                  return std::optional<std::string>();
                }});
  registry.add(
      "resign",
      {"resign", "the application becomes inactive", noArgument, [](const std::string&) {
         // Unlike activate, this and background set the state directly.
         platform::Application::shared().setApplicationState(platform::ApplicationState::Inactive);
         return std::optional<std::string>();
       }});
  registry.add("background", {"background", "the application goes to the background", noArgument,
                              [](const std::string&) {
                                platform::Application::shared().setApplicationState(
                                    platform::ApplicationState::Background);
                                return std::optional<std::string>();
                              }});
  registry.add("memory-warning", {"memory-warning", "the system is low on memory", noArgument,
                                  [](const std::string&) {
                                    auto& app = platform::Application::shared();
                                    // Before launch there is no delegate, so the warning is
                                    // dropped and the command still succeeds; local-notification
                                    // behaves the same way.
                                    if (app.delegate()) {
                                      app.delegate()->applicationDidReceiveMemoryWarning(app);
                                    }
                                    return std::optional<std::string>();
                                  }});
  registry.add("local-notification",
               {"local-notification <text>", "a local notification with that alert arrives",
                someArgument, [](const std::string& text) {
                  auto& app = platform::Application::shared();
                  if (app.delegate()) {
                    // The alert text goes in first, followed by a default-built second member.
                    app.delegate()->didReceiveLocalNotification(app, {text, {}});
                  }
                  return std::optional<std::string>();
                }});
  registry.add("share-choose",
               {"share-choose <target>", "the user picks a target on the sheet", someArgument,
                [](const std::string& target) {
                  // A false result covers both a missing sheet and a target the sheet does not
                  // offer.
                  if (!clients::ShareLibrary::shared().chooseTarget(target)) {
                    return std::optional<std::string>("no share sheet offers " + target);
                  }
                  return std::optional<std::string>();
                }});
  registry.add(
      "share-finish",
      {"share-finish <code>", "the share in progress ends with a response code (200 = shared)",
       integerArgument, [](const std::string& code) {
         // integerArgument has already vetted the text, and the value is narrowed to int for the
         // share library.
         if (!clients::ShareLibrary::shared().finishShare(static_cast<int>(integerOf(code)))) {
           return std::optional<std::string>("no share is in progress");
         }
         return std::optional<std::string>();
       }});
  registry.add("wait", {"wait <milliseconds>", "lets time pass (timers run)", integerArgument,
                        [](const std::string& ms) {
                          // Runs the main loop for the whole span, so timers due within it fire
                          // before the next line.
                          platform::mainRunLoop().runFor(std::chrono::milliseconds(integerOf(ms)));
                          return std::optional<std::string>();
                        }});
}

}  // namespace host
