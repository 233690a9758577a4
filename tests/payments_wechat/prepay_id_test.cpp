// The prepay id scan gives what the unified order's expression gives, on every shape of
// answer, and stays correct on answers far larger than the expression can take.
#include "payments/wechat/prepay_id.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/regex.h"

namespace {

// What the expression makes of the answer: "$1" of a match, or none when the text stays.
std::optional<std::string> byExpression(const std::string& answer) {
  // Replaces the first match of the unified order's pattern with its first capture group, so a
  // match turns the whole answer into the id alone.
  auto replaced = platform::replaceMatches(answer, wechat::kPrepayIdPattern, "$1", {true});
  EXPECT_TRUE(replaced.text) << replaced.error;
  // An answer the replacement leaves unchanged counts as having no id, and so does a failed
  // replacement, after the expectation above has recorded its error.
  if (!replaced.text || *replaced.text == answer) return std::nullopt;
  return replaced.text;
}

TEST(PrepayIdTest, FixedShapes) {
  struct Case {
    const char* name;
    std::string answer;
    std::optional<std::string> id;
  };
  // From the expected ids, the id starts right after "<prepay_id><![CDATA[" with no gap and ends
  // at the first "]]" after it, even across line breaks and later tags. So "a]b]]]" gives "a]b",
  // and a section that never reaches "]]" gives none.
  const Case cases[] = {
      {"after other elements and line breaks",
       "<xml>\n<return_code><![CDATA[SUCCESS]]></return_code>\r\n"
       "<prepay_id><![CDATA[wx2014]]></prepay_id>\n</xml>",
       "wx2014"},
      {"first of two", "<prepay_id><![CDATA[a]]></prepay_id><prepay_id><![CDATA[b]]>", "a"},
      {"empty section", "<prepay_id><![CDATA[]]></prepay_id>", ""},
      {"up to the first ]]", "<prepay_id><![CDATA[a]b]]]></prepay_id>", "a]b"},
      {"line break inside", "<prepay_id><![CDATA[a\nb]]>", "a\nb"},
      {"closing far away", "<prepay_id><![CDATA[a</prepay_id><x>]]>", "a</prepay_id><x>"},
      {"tag without section", "<prepay_id>wx1</prepay_id>", std::nullopt},
      {"space before section", "<prepay_id> <![CDATA[wx1]]>", std::nullopt},
      {"section never closed", "<prepay_id><![CDATA[wx1</prepay_id>", std::nullopt},
      {"closed only before", "]]<prepay_id><![CDATA[wx1", std::nullopt},
      {"second tag has the section", "<prepay_id>x<prepay_id><![CDATA[y]]>", "y"},
      {"no tag", "<xml><return_code>FAIL</return_code></xml>", std::nullopt},
      {"empty", "", std::nullopt},
      {"Chinese around", "中<prepay_id><![CDATA[文]]>字", "文"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scan and the expression must both give the expected id, which keeps them in agreement on
    // each fixed shape.
    EXPECT_EQ(wechat::prepayIdOf(c.answer), c.id);
    EXPECT_EQ(byExpression(c.answer), c.id);
  }
}

TEST(PrepayIdTest, AgreesWithTheExpressionOnRandomAnswers) {
  const std::string pieces[] = {
      "<prepay_id>",          "<![CDATA[",    "]]", "]", "[", "<", ">", "x", "\n",
      "<prepay_id><![CDATA[", "</prepay_id>", "中"};
  // A fixed seed makes every round repeatable, so a failing answer shown by SCOPED_TRACE can be
  // rebuilt exactly.
  std::mt19937 random(20240101);
  for (int round = 0; round < 5000; ++round) {
    std::string answer;
    // From 0 to 11 pieces, so the empty answer and answers that join "]" and "]" into "]]" across
    // piece borders both come up.
    int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) answer += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(answer);
    ASSERT_EQ(wechat::prepayIdOf(answer), byExpression(answer));
  }
}

TEST(PrepayIdTest, LargeAnswersOfEveryShape) {
  // 1 << 20 is 1,048,576 characters, so the first answer below carries about 2 MiB of filler
  // around its one id.
  const std::size_t size = 1 << 20;
  std::string filler(size, 'x');
  // Only the scan is run on these sizes; byExpression is kept to the small answers above.
  std::string manyTags;
  while (manyTags.size() < size) manyTags += "<prepay_id>wx</prepay_id>\n";
  std::string manyOpen;
  while (manyOpen.size() < size) manyOpen += "<prepay_id><![CDATA[wx";

  EXPECT_EQ(wechat::prepayIdOf(filler + "<prepay_id><![CDATA[id1]]>" + filler), "id1");
  EXPECT_EQ(wechat::prepayIdOf(filler), std::nullopt);
  EXPECT_EQ(wechat::prepayIdOf(manyTags), std::nullopt);
  EXPECT_EQ(wechat::prepayIdOf(manyTags + "<prepay_id><![CDATA[id2]]>"), "id2");
  // Every opened section lacks a closing "]]", so no id is found even though the opener repeats
  // tens of thousands of times.
  EXPECT_EQ(wechat::prepayIdOf(manyOpen), std::nullopt);
}

}  // namespace
