// The merge behind --lines, on texts given whole: which changes are kept, and the proof
// that refuses a merged text whose program is not the source's.
#include "shell/line_ranges.h"

#include <gtest/gtest.h>

#include "shell/proved_passes.h"
#include "support/test_text.h"

namespace kempt {
namespace {

TEST(LineRanges, KeepsTheChangesThatTouchARange) {
  struct Case {
    const char* name;
    std::string source;
    std::string formatted;
    std::vector<LineRange> ranges;
    std::string expected;  // empty: refused at `refusedAt`
    std::uint32_t refusedAt = 0;
  } cases[] = {
      {"no range: the formatted text",
       "a:=1;\nb:=2;\n",
       "a := 1;\nb := 2;\n",
       {},
       "a := 1;\nb := 2;\n"},
      {"one line of a run",
       "a:=1;\nb:=2;\nc:=3;\n",
       "a := 1;\nb := 2;\nc := 3;\n",
       {{2, 2}},
       "a:=1;\nb := 2;\nc:=3;\n"},
      {"a line broken in two comes whole",
       "x:=f(a,b);\ny:=1;\n",
       "x := f(a,\n  b);\ny := 1;\n",
       {{1, 1}},
       "x := f(a,\n  b);\ny:=1;\n"},
      {"or not at all",
       "x:=f(a,b);\ny:=1;\n",
       "x := f(a,\n  b);\ny := 1;\n",
       {{2, 2}},
       "x:=f(a,b);\ny := 1;\n"},
      {"lines only added go with the line before",
       "end.\r\n",
       "End.\r\n\x1a\x1a",
       {{1, 1}},
       "End.\r\n\x1a\x1a"},
      {"and with the line after", "a\nc\n", "a\n\nc\n", {{2, 2}}, "a\n\nc\n"},
      {"and with no other", "a\nc\n", "a\n\nc\n", {{3, 3}}, "a\nc\n"},
      {"lines that do not pair up are one run",
       "s:='abcdef';\nt:=1;\n",
       "s := 'abc'+\n'def';\nt := 1;\n",
       {{2, 2}},
       "s := 'abc'+\n'def';\nt := 1;\n"},
      {"past the end", "a:=1;\n", "a := 1;\n", {{2, 5}}, "a:=1;\n"},
      // The squeezed lines pair up, but "a b" is not "ab": the merged text is refused.
      {"a merge the proof refuses", "x := a b;\ny:=1;\n", "x := ab;\ny := 1;\n", {{1, 1}}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.formatted;
    Refusal refusal;
    ASSERT_EQ(KeepChangesInRanges(c.source, c.ranges, ProofRulesForAllPasses(3, Dialect::bp7),
                                  &text, &refusal),
              0);
    testing::ExpectSameText(text, c.expected);
    EXPECT_EQ(refusal.pass, c.expected.empty() ? 1 : 0);
    EXPECT_EQ(refusal.line, c.refusedAt);
  }
}

TEST(LineRanges, ReadsFirstColonLast) {
  struct Case {
    const char* text;
    bool read;
    LineRange range;
  } cases[] = {
      {"1:1", true, {1, 1}}, {"3:17", true, {3, 17}}, {"12:999999999", true, {12, 999999999}},
      {"0:3", false, {}},    {"4:3", false, {}},      {"3", false, {}},
      {":3", false, {}},     {"3:", false, {}},       {"1:2:3", false, {}},
      {" 1:2", false, {}},   {"+1:2", false, {}},     {"1:1000000000", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineRange range;
    ASSERT_EQ(ParseLineRange(c.text, &range), c.read);
    if (c.read) {
      EXPECT_EQ(range.first, c.range.first);
      EXPECT_EQ(range.last, c.range.last);
    }
  }
}

}  // namespace
}  // namespace kempt
