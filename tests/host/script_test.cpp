/*
 * Checks that loading a host script follows its includes while each line keeps the file and line
 * number it came from. It also checks that a looping include, an unreadable script or an
 * unreadable include comes back as an error text naming the file and line, with no lines at all.
 */
#include "host/script.h"

#include <gtest/gtest.h>

#include "tests/support/test_process.h"

namespace {

// Builds the path under testing_support::sourceDir(), so the fixtures are found whatever the
// working directory is.
std::filesystem::path fixture(const char* name) {
  return testing_support::sourceDir() / "tests" / "host" / "fixtures" / name;
}

TEST(HostScriptTest, LinesKeepTheirFileAndNumberThroughIncludes) {
  auto script = host::loadScript(fixture("outer.hostscript"));
  ASSERT_EQ(script.error, "");
  ASSERT_EQ(script.lines.size(), 3u);
  EXPECT_EQ(script.lines[0].command, "page");
  EXPECT_EQ(script.lines[0].argument, "first( )");
  EXPECT_EQ(script.lines[0].number, 2);
  EXPECT_EQ(script.lines[1].argument, "from inner");
  EXPECT_EQ(script.lines[1].number, 1);
  EXPECT_NE(script.lines[1].file.find("inner.hostscript"), std::string::npos);
  EXPECT_EQ(script.lines[2].command, "expect");
  EXPECT_EQ(script.lines[2].number, 5);
}

TEST(HostScriptTest, BadIncludesAreReportedWithTheirLine) {
  auto looping = host::loadScript(fixture("loop.hostscript"));
  EXPECT_TRUE(looping.lines.empty());
  EXPECT_NE(looping.error.find("loop.hostscript:1: includes nest too deep"), std::string::npos);
  auto missing = host::loadScript(fixture("no-such.hostscript"));
  EXPECT_NE(missing.error.find("cannot read the script"), std::string::npos);
  // A missing include names the line that includes it.
  auto included = host::loadScript(fixture("missing_include.hostscript"));
  EXPECT_TRUE(included.lines.empty());
  EXPECT_NE(included.error.find("missing_include.hostscript:3: include cannot read the script "),
            std::string::npos)
      << included.error;
  // parseScript only splits text into lines: an include with no argument still comes back as one
  // line here, not as an error.
  auto parsed = host::parseScript("include\n", "x");
  EXPECT_EQ(parsed.size(), 1u);
}

}  // namespace
