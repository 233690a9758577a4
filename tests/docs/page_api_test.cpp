// The page-author reference must name everything a page can reach and everything the native
// side calls in a page, found from the code rather than from a list kept beside the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

std::filesystem::path checksFolder() {
  return testing_support::sourceDir() / "docs" / "checks";
}

// A "##" or "###" section of the reference: its heading and the lines up to the next heading.
struct Section {
  std::string heading;
  std::vector<std::string> lines;
};

std::vector<Section> sectionsOf(const std::string& text) {
  std::vector<Section> sections;
  bool inCode = false;
  bool inSection = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) inCode = !inCode;
    if (!inCode && line.starts_with("#")) {
      inSection = line.starts_with("## ") || line.starts_with("### ");
      if (inSection) sections.push_back({line, {}});
      continue;
    }
    if (inSection) sections.back().lines.push_back(line);
  }
  return sections;
}

bool hasText(const Section& section) {
  return std::any_of(section.lines.begin(), section.lines.end(), [](const std::string& line) {
    return line.find_first_not_of(" \t") != std::string::npos;
  });
}

// The scripts a section names in its "Checked by" lines; a malformed line names "".
std::vector<std::string> checkScriptsOf(const Section& section) {
  static const std::regex checkLine(
      R"(^Checked by \[`docs/checks/([a-z0-9_]+\.hostscript)`\]\(checks/([a-z0-9_]+\.hostscript)\)\.$)");
  std::vector<std::string> scripts;
  for (const auto& line : section.lines) {
    if (!line.starts_with("Checked by")) continue;
    std::smatch match;
    bool wellFormed = std::regex_match(line, match, checkLine) && match[1] == match[2];
    scripts.push_back(wellFormed ? match[1].str() : std::string());
  }
  return scripts;
}

std::set<std::string> filesIn(const std::filesystem::path& folder, const std::string& extension) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == extension) names.insert(entry.path().filename().string());
  }
  return names;
}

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

// What a section says a page gets is shown by running it: each section with text of its own
// names the one script that checks it, and every script is named.
TEST(PageApiReferenceTest, EverySectionNamesTheScriptThatChecksIt) {
  auto sections = sectionsOf(reference());
  ASSERT_GE(sections.size(), 10u);
  auto scripts = filesIn(checksFolder(), ".hostscript");
  std::set<std::string> named;
  for (const auto& section : sections) {
    SCOPED_TRACE(section.heading);
    if (!hasText(section)) continue;
    auto checks = checkScriptsOf(section);
    const char* form = "Checked by [`docs/checks/x.hostscript`](checks/x.hostscript).";
    ASSERT_EQ(checks.size(), 1u) << "a section names its script once, as " << form;
    ASSERT_FALSE(checks.front().empty()) << "the line must read " << form;
    EXPECT_TRUE(scripts.contains(checks.front())) << checks.front() << " is not in docs/checks";
    EXPECT_TRUE(named.insert(checks.front()).second) << checks.front() << " is named twice";
  }
  for (const auto& script : scripts) {
    SCOPED_TRACE(script);
    EXPECT_TRUE(named.contains(script)) << "no section of docs/page-api.md names it";
  }
}

TEST(PageApiReferenceTest, EveryCheckBundleBelongsToAScript) {
  for (const auto& bundle : filesIn(checksFolder(), ".bundle")) {
    SCOPED_TRACE(bundle);
    auto stem = bundle.substr(0, bundle.size() - std::string(".bundle").size());
    EXPECT_TRUE(std::filesystem::exists(checksFolder() / (stem + ".hostscript")));
    EXPECT_TRUE(std::filesystem::exists(checksFolder() / bundle / "config.json"));
  }
}

}  // namespace
