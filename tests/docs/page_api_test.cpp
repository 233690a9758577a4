// The page-author reference must name everything a page can reach and everything the native
// side calls in a page, found from the code rather than from a list kept beside the reference.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "container/plugin_registry.h"
#include "host/app_access.h"
#include "platform/file_io.h"
#include "tests/support/test_process.h"

namespace {

std::string reference() {
  auto text = platform::readFile(testing_support::sourceDir() / "docs" / "page-api.md");
  return text.value_or("");
}

// Every match of the first group of `pattern` in the C++ sources of the given folders.
std::set<std::string> scanSources(std::initializer_list<const char*> folders,
                                  const std::regex& pattern) {
  std::set<std::string> found;
  for (const char* folder : folders) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(testing_support::sourceDir() / folder)) {
      auto extension = entry.path().extension();
      if (extension != ".cpp" && extension != ".h") continue;
      std::string text = platform::readFile(entry.path()).value_or("");
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        found.insert((*it)[1].str());
      }
    }
  }
  return found;
}

constexpr std::initializer_list<const char*> kSystemFolders = {"container", "shell", "payments",
                                                               "plugins", "push"};

TEST(PageApiReferenceTest, NamesEveryActionOfEveryMappedPlugin) {
  testing_support::TestProcess app;
  host::registerApplicationClasses();
  std::string docs = reference();
  ASSERT_FALSE(docs.empty());
  auto rawConfig = platform::Json::parse(
      platform::readFile(testing_support::sampleBundle() / "config.json").value_or("{}"));
  ASSERT_FALSE(rawConfig["plugins"].empty());
  std::size_t actions = 0;
  for (const auto& [service, className] : rawConfig["plugins"].items()) {
    SCOPED_TRACE(service);
    const auto* pluginClass = container::PluginRegistry::shared().find(className);
    ASSERT_NE(pluginClass, nullptr) << "no plug-in class " << className;
    for (const auto& [action, run] : pluginClass->actions) {
      std::string name = "`" + service + "." + action + "`";
      EXPECT_NE(docs.find(name), std::string::npos) << name << " is not in docs/page-api.md";
      ++actions;
    }
  }
  EXPECT_GE(actions, 1u);
}

TEST(PageApiReferenceTest, NamesEveryPageFunctionTheNativeSideCalls) {
  std::string docs = reference();
  auto functions =
      scanSources(kSystemFolders, std::regex(R"((window\.[A-Za-z_$][\w$]*(\.[A-Za-z_$][\w$]*)*))"));
  // The page bridge's own entry and the payment, IM, share, push and open-URL functions.
  EXPECT_GE(functions.size(), 6u);
  for (const auto& function : functions) {
    SCOPED_TRACE(function);
    EXPECT_NE(docs.find("`" + function), std::string::npos)
        << function << " is not in docs/page-api.md";
  }
}

TEST(PageApiReferenceTest, NamesEveryPushOption) {
  std::string docs = reference();
  // The options the push plug-in reads, the page function's name "ecb" among them.
  auto options = scanSources({"push"}, std::regex(R"re(optionOf\(\s*options,\s*"(\w+)")re"));
  EXPECT_TRUE(options.contains("ecb"));
  for (const auto& option : options) {
    SCOPED_TRACE(option);
    EXPECT_NE(docs.find("`\"" + option + "\"`"), std::string::npos);
  }
}

TEST(PageApiReferenceTest, NamesEveryDeploymentSetting) {
  std::string docs = reference();
  auto keys = scanSources({"shell"}, std::regex(R"re(\{"(\w+)", &settings\.)re"));
  EXPECT_GE(keys.size(), 10u);
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_NE(docs.find("`" + key + "`"), std::string::npos);
  }
}

}  // namespace
