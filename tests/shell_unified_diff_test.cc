/*
 * Checks the diff text against hand-written hunks and path headers, and the line comparison
 * beneath it against a slow reference on random texts. The two table tests compare whole diffs
 * byte for byte, so a header, a range or a marker that shifts shows up at once. The random test
 * uses Kept to turn the marks of both sides back into line sequences and CommonLength to say how
 * long those sequences can be at best.
 */
#include "shell/unified_diff.h"

#include <gtest/gtest.h>

#include <random>

#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

TEST(UnifiedDiff, HunksWithThreeLinesOfContext) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::string diff;
  } cases[] = {
      {"equal texts", "a\nb\n", "a\nb\n", ""},
      {"one line changed in the middle", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       "1\n2\n3\n4\nFIVE\n6\n7\n8\n9\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+FIVE\n 6\n 7\n 8\n"},
      {"changes six lines apart share a hunk", "1\n2\n3\n4\n5\n6\n7\n8\n",
       "X\n2\n3\n4\n5\n6\n7\nY\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -1,8 +1,8 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+Y\n"},
      {"changes seven lines apart do not", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       "X\n2\n3\n4\n5\n6\n7\n8\nY\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n"
       "@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+Y\n"},
      {"lines added at the start", "a\n", "new\nnewer\na\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -1 +1,3 @@\n+new\n+newer\n a\n"},
      {"lines removed at the end", "a\nb\nc\n", "a\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -1,3 +1 @@\n a\n-b\n-c\n"},
      {"from nothing", "", "a\n", "--- a/x.pas\n+++ b/x.pas\n@@ -0,0 +1 @@\n+a\n"},
      {"to nothing", "a\n", "", "--- a/x.pas\n+++ b/x.pas\n@@ -1 +0,0 @@\n-a\n"},
      {"a last line without its line end", "a\nb", "a\nb\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
      {"line ends are part of the line", "a\r\nb\r\n", "a\r\nb\n",
       "--- a/x.pas\n+++ b/x.pas\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+b\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(UnifiedDiff("x.pas", c.before, c.after)), Visible(c.diff)) << c.what;
  }
}

// The header names the path as the tools that apply a diff read it after stripping one
// folder: no "." steps, a tab after a name with a blank, C escapes in quotes for control
// bytes; every other byte as it is.
TEST(UnifiedDiff, HeadersNameThePathForTheToolsThatApplyIt) {
  // A leading "/" survives, which gives "a//abs/x.pas", and ".." is kept because only "." steps
  // and doubled slashes are dropped. A double quote or backslash alone does not cause quoting, but
  // inside a name quoted for a control byte both are escaped. The tab for a blank comes after the
  // closing quote.
  struct Case {
    std::string name;
    std::string headers;
  } cases[] = {
      {"x.pas", "--- a/x.pas\n+++ b/x.pas\n"},
      {"./x.pas", "--- a/x.pas\n+++ b/x.pas\n"},
      {"./Beginners/arr_max.pas", "--- a/Beginners/arr_max.pas\n+++ b/Beginners/arr_max.pas\n"},
      {".//src/./sub//x.pas", "--- a/src/sub/x.pas\n+++ b/src/sub/x.pas\n"},
      {"../x.pas", "--- a/../x.pas\n+++ b/../x.pas\n"},
      {"/abs/./x.pas", "--- a//abs/x.pas\n+++ b//abs/x.pas\n"},
      {".hidden/x.pas", "--- a/.hidden/x.pas\n+++ b/.hidden/x.pas\n"},
      {"-", "--- a/-\n+++ b/-\n"},
      {"sub dir/my prog.pas", "--- a/sub dir/my prog.pas\t\n+++ b/sub dir/my prog.pas\t\n"},
      {" x.pas", "--- a/ x.pas\t\n+++ b/ x.pas\t\n"},
      {"\xC3\x9c\"q\\.pas", "--- a/\xC3\x9c\"q\\.pas\n+++ b/\xC3\x9c\"q\\.pas\n"},
      {"tab\tname.pas", "--- \"a/tab\\tname.pas\"\n+++ \"b/tab\\tname.pas\"\n"},
      {"a\nb \"\\\r\x01\x7f",
       "--- \"a/a\\nb \\\"\\\\\\r\\001\\177\"\t\n"
       "+++ \"b/a\\nb \\\"\\\\\\r\\001\\177\"\t\n"},
  };
  // The same one-line change serves each name, so only the headers can differ between cases.
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(UnifiedDiff(c.name, "a\n", "b\n")),
              Visible(c.headers + "@@ -1 +1 @@\n-a\n+b\n"))
        << Visible(c.name);
  }
}

// The length of a longest common subsequence, the slow sure way.
std::size_t CommonLength(const std::vector<std::string_view>& a,
                         const std::vector<std::string_view>& b) {
  // Cell [i][j] holds the best length for the lines of a from i on and of b from j on. The extra
  // row and column stay 0, the answer when one side has run out.
  std::vector<std::vector<std::size_t>> table(a.size() + 1,
                                              std::vector<std::size_t>(b.size() + 1, 0));
  // Both loops run backwards because a cell reads the row below and the cell to its right, which
  // must be filled first. Testing before the decrement keeps the unsigned index from wrapping in
  // the body and skips an empty side.
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      table[i][j] =
          a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    }
  }
  return table[0][0];
}

// The unmarked lines of both sides, which must be the same sequence.
std::vector<std::string_view> Kept(const std::vector<std::string_view>& lines,
                                   const std::vector<bool>& marked) {
  // Needs one mark per line. The result holds views, so the text behind the lines must outlive it.
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!marked[i]) kept.push_back(lines[i]);
  }
  return kept;
}

// Just four different lines are possible, so repeats are frequent and many alignments compete.
// Zero lines give an empty text.
std::string RandomText(std::mt19937& random, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += static_cast<char>('a' + random() % 4), text += '\n';
  return text;
}

TEST(CompareLines, KeepsALongestCommonSequenceOfRandomTexts) {
  // The fixed seed produces the same texts in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 0 to 29, so empty texts on either side occur too.
    const std::string before = RandomText(random, static_cast<int>(random() % 30));
    const std::string after = RandomText(random, static_cast<int>(random() % 30));
    const auto a = SplitLines(before);
    const auto b = SplitLines(after);
    SCOPED_TRACE(Visible(before) + " / " + Visible(after));
    LineChanges full = CompareLines(a, b);
    // Equal sequences show that the marks describe a common subsequence; the length check after it
    // shows that none is longer. Neither is enough alone, and together they accept any of several
    // equally good answers.
    ASSERT_EQ(Kept(a, full.removed), Kept(b, full.added));
    EXPECT_EQ(Kept(a, full.removed).size(), CommonLength(a, b));
    // Cut short, the search still gives a correct answer, if a longer one.
    LineChanges cut = CompareLines(a, b, 1);
    EXPECT_EQ(Kept(a, cut.removed), Kept(b, cut.added));
  }
}

}  // namespace
}  // namespace kempt
