// The proof over whole streams: the same verdict and line however the bytes arrive, long
// tokens across every buffer edge, and the texts after the end-of-file marks.
#include "proof/token_proof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::ChunkedSource;
using testing::Visible;

const TokenRules kStrict{};
// Lets one literal match the same literal cut into pieces joined by +: 'abcdef' equals 'abc' +
// 'def'. A cut just before an index is still a difference, because in 'ab'+'cd'[3] the index
// applies to 'cd' alone.
const TokenRules kWrap{.wrapAllowances = true};

// Appends whole pieces until `size` is reached, so the last one may overshoot: 19-byte pieces for
// 200000 bytes give 10527 pieces, 200013 bytes. An empty `piece` with a nonzero `size` would never
// end.
std::string Repeated(std::string_view piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

struct ProofCase {
  const char* name;
  std::string before;
  std::string after;
  bool wrap;
  std::uint32_t line;  // 0: the same program
  Dialect dialect = Dialect::bp7;
};

// Longer than every buffer of the lexer, so that each token kind crosses their edges.
const std::string kLongComment = "{" + Repeated("a comment line\r\n   ", 200000) + "}";
const std::string kLongWord = Repeated("w", 150000);
const std::string kLongLiteral = "'" + Repeated("s", 150000) + "'";
const std::string kLongBlanks(150000, ' ');
const std::string kEmptyLines(150000, '\n');
// A paren-star comment with comments nested in it, each on a line of its own, which closes
// only at its last "*)" where comments nest (objfpc).
std::string Lines(std::string_view line, std::size_t count) {
  return Repeated(line, line.size() * count);
}
const std::string kNestedLines = Lines("(*b(*)c(**) x\n", 100000);
const std::uint32_t kLongCommentLastLine =
    1 + static_cast<std::uint32_t>(std::count(kLongComment.begin(), kLongComment.end(), '\n'));

TEST(ProveSameProgram, GivesOneVerdictAndLineWhateverTheReadSize) {
  const std::vector<ProofCase> cases = {
      {"the same text", "begin x:=1 end.", "begin x:=1 end.", false, 0},
      {"nothing against a lone mark", "", "\x1A\r\n", false, 0},
      {"nothing against a token", "", "x", false, 1},
      {"layout and letter case", "begin\nx:=1\nend.", "BEGIN\r\n  X := 1\r\nEND.\r\n\x1A", false,
       0},
      {"a split := on line 3", "a;\nb;\nc:=1;", "a;\r\nb;\r\nc: =1;", false, 3},
      {"a lost last token", "a;\nb;", "a;\r\nb", false, 2},
      {"an added token", "a;", "a;;", false, 1},
      {"a long comment re-indented", "x;\n" + kLongComment + "\ny;",
       "x;\r\n" + kLongComment + "\r\n  y;", false, 0},
      {"a long comment changed at its end", kLongComment + "\n;",
       kLongComment.substr(0, kLongComment.size() - 2) + "b}\n;", false, kLongCommentLastLine},
      {"a long word", "x:=" + kLongWord + ";", "x := " + kLongWord + " ;", false, 0},
      {"a long word cut", "x:=" + kLongWord + ";",
       "x := " + kLongWord.substr(0, 100000) + " " + kLongWord.substr(100000) + ";", false, 1},
      {"a long literal", "x:=" + kLongLiteral + ";", "x := " + kLongLiteral + ";", false, 0},
      {"a long literal continued with +", "x:=" + kLongLiteral + ";",
       "x := " + kLongLiteral.substr(0, 70000) + "'\r\n + '" + kLongLiteral.substr(70000) + ";",
       true, 0},
      {"long blanks", "a" + kLongBlanks + "b", "a b", false, 0},
      {"a change after many empty lines", "x;" + kEmptyLines + "y;", "x;\r\n\r\nz;", false, 150001},
      {"a literal continued with + on the next line", "s:='abcdef';\nx:=1;",
       "s := 'abc'\r\n  + 'def';\r\nx := 1;", true, 0},
      {"a literal split before an index", "x;\nc:='abcd'[3];", "x;\r\nc := 'ab'\r\n+'cd'[3];", true,
       2},
      {"an index after a joined literal kept", "c:='ab'+'cd'[3];", "c := 'a'+'b' + 'cd' [3];", true,
       0},
      {"+ between a literal and a name is no join", "s:='a'+x+'b';", "s := 'a' + 'x' + 'b';", true,
       1},
      {"a caret after a comment after a reserved word", "case c of {Esc}\n^[: x:=1;",
       "case c of {Esc}\r\n  ^ [: x := 1;", false, 2},
      {"a caret after a name and a comment", "p {x} ^[1]:=0;", "p {x} ^ [1] := 0;", false, 0},
      {"CR LF in a comment against LF", "{a\r\nb}", "{a\nb}", false, 0},
      {"the same kept text after the mark",
       "x\x1A"
       "tail",
       "x \x1A"
       "tail",
       false, 0},
      {"kept text after the mark changed",
       "x\n\x1A"
       "tail",
       "x\n\x1A"
       "tall",
       false, 2},
      {"kept text after the mark lost",
       "x\x1A"
       "tail",
       "x\x1A\x1A", false, 1},
      {"kept text after the mark added", "x\x1A\r\n",
       "x\x1A"
       "tail",
       false, 1},
      {"only marks and line ends after the mark", "x\x1A\r\n\x1A", "x\x1A\x1A", false, 0},
      {"a long nested comment re-indented", "(*a" + kNestedLines + "*)y;",
       "(*a" + Lines("(*b(*)c(**) x\r\n   ", 100000) + "*)y;", false, 0, Dialect::objfpc},
      {"the code after a long nested comment changed", "(*a" + kNestedLines + "*)y;",
       "(*a" + kNestedLines + "*)z;", false, 100001, Dialect::objfpc},
      {"where comments do not nest, code after the first closer", "(*a" + kNestedLines + "*)y;",
       "(*a" + Lines("(*b(*)c(**)  x\n", 100000) + "*)y;", false, 0},
  };
  for (const ProofCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TokenRules rules{.wrapAllowances = c.wrap, .dialect = c.dialect};
    // Read where they are in memory, the texts give the verdict, line and offset of reading.
    const ProofResult inMemory = ProveSameProgram(std::string_view(c.before), c.after, rules);
    EXPECT_EQ(inMemory.status, 0);
    EXPECT_EQ(inMemory.same, c.line == 0);
    EXPECT_EQ(inMemory.line, c.line);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE("reads of " + std::to_string(chunk));
      ChunkedSource before(c.before, chunk);
      ChunkedSource after(c.after, chunk == 7 ? 3 : chunk);
      ProofResult result = ProveSameProgram(before, after, rules);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.same, c.line == 0);
      EXPECT_EQ(result.line, c.line);
      EXPECT_EQ(result.offset, inMemory.offset);
      if (chunk == 1 && c.before.size() > 100000) break;  // byte by byte once is enough
    }
  }
}

// A default string_view has a null data pointer as well as length 0, which an empty string literal
// would not test.
TEST(ProveSameProgram, TakesATextInMemoryThatHasNoBytes) {
  const ProofResult same = ProveSameProgram(std::string_view(), std::string_view(), kStrict);
  EXPECT_TRUE(same.same);
  const ProofResult differs = ProveSameProgram(std::string_view(), std::string_view("x;"), kStrict);
  EXPECT_FALSE(differs.same);
  // Lines count from 1 and offsets from 0, even when the first text is empty.
  EXPECT_EQ(differs.line, 1u);
  EXPECT_EQ(differs.offset, 0u);
}

// What a pass that does not know line comments may do: join the line after one onto it,
// so that the code there becomes comment text. The proof refuses it in every dialect, also
// under the wrap allowances, at the line of the code the comment swallows; a line comment
// moved whole to a line of its own is no change.
TEST(ProveSameProgram, RefusesALineJoinedOntoALineComment) {
  const std::string source = "begin\r\n  x := 1; // it's {\r\n  y := 2;\r\nend.\r\n";
  const std::string joined = "begin\r\n  x := 1; // it's {  y := 2;\r\nend.\r\n";
  const std::string moved = "begin\r\n  x := 1;\r\n  // it's {\r\n  y := 2;\r\nend.\r\n";
  for (Dialect dialect :
       {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
    for (bool wrap : {false, true}) {
      const TokenRules rules{.wrapAllowances = wrap, .dialect = dialect};
      const ProofResult refused = ProveSameProgram(source, joined, rules);
      EXPECT_FALSE(refused.same) << DialectName(dialect) << (wrap ? ", wrap" : "");
      EXPECT_EQ(refused.line, 3u) << DialectName(dialect) << (wrap ? ", wrap" : "");
      EXPECT_TRUE(ProveSameProgram(source, moved, rules).same)
          << DialectName(dialect) << (wrap ? ", wrap" : "");
    }
  }
}

// Both texts are equal, so only the read error can keep `same` from being true.
TEST(ProveSameProgram, AReadFailureLeavesTheProofUndecided) {
  ChunkedSource before("begin end.", 4, kDiskReadError);
  ChunkedSource after("begin end.", 4);
  ProofResult result = ProveSameProgram(before, after, kStrict);
  // A false `same` means a difference only when `status` is 0; callers need to look at both.
  EXPECT_FALSE(result.same);
  EXPECT_EQ(result.status, kDiskReadError);
}

TEST(HoldsKeptText, OnlyMarksBlanksTabsAndLineEndsAreNothingToKeep) {
  EXPECT_FALSE(HoldsKeptText("\x1A \t\r\n\x1A", 6));
  EXPECT_FALSE(HoldsKeptText("", 0));
  EXPECT_TRUE(HoldsKeptText("\x1A\r\nx", 4));
  // A zero byte counts as text to keep. The length is passed explicitly because the byte would
  // otherwise end the C string.
  EXPECT_TRUE(HoldsKeptText("\x1A\0", 2));
}

}  // namespace
}  // namespace kempt
