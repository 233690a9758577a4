// The application object tells its delegate of activation as the platform does: on a change
// of state to active only; it keeps what the launch callback answered.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/test_process.h"

namespace {

using platform::Application;
using platform::ApplicationState;

class CountingDelegate : public platform::ApplicationDelegate {
 public:
  void applicationDidBecomeActive(Application&) override { ++activations; }
  int activations = 0;
};

// Answers NO to the launch, so the recorded answer cannot be a default.
class RefusingDelegate : public platform::ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(Application&, const platform::Json&) override { return false; }
};

TEST(ApplicationTest, KeepsWhatTheLaunchCallbackAnswered) {
  testing_support::TestProcess process;
  Application::registerDelegateClass("RefusingDelegate",
                                     [] { return std::make_shared<RefusingDelegate>(); });
  auto& application = Application::shared();
  EXPECT_EQ(application.launchAnswer(), std::nullopt);
  ASSERT_TRUE(application.launch("RefusingDelegate"));
  EXPECT_EQ(application.launchAnswer(), std::optional<bool>(false));
}

TEST(ApplicationTest, TellsOfActivationOnlyWhenTheStateChanges) {
  testing_support::TestProcess process;
  CountingDelegate* delegate = nullptr;
  Application::registerDelegateClass("CountingDelegate", [&delegate] {
    auto made = std::make_shared<CountingDelegate>();
    delegate = made.get();
    return made;
  });
  auto& application = Application::shared();
  ASSERT_TRUE(application.launch("CountingDelegate"));
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->activations, 1) << "the launch's first activation";
  EXPECT_EQ(application.applicationState(), ApplicationState::Active);

  struct Step {
    const char* name;
    ApplicationState before;  // the state the application is in when activated
    int activations;          // the delegate's count afterwards
  };
  const Step steps[] = {
      {"already active", ApplicationState::Active, 1},
      {"from inactive", ApplicationState::Inactive, 2},
      {"active again", ApplicationState::Active, 2},
      {"from the background", ApplicationState::Background, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    application.setApplicationState(step.before);
    application.activate();
    EXPECT_EQ(application.applicationState(), ApplicationState::Active);
    EXPECT_EQ(delegate->activations, step.activations);
  }
}

}  // namespace
