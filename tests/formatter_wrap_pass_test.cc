// The line-wrapping pass: where lines break, how a broken literal continues, and every
// place where a break would change what the program means and therefore does not fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format.h"
#include "proof/token_proof.h"
#include "support/corpus.h"
#include "support/engine.h"
#include "support/expect_output.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"
#include "support/token_listing.h"

namespace kempt {
namespace {

using testing::Crlf;
using testing::ExpectEngineOutput;
using testing::PlainOptions;

// The wrapping pass alone over `source`.
std::string Wrap(std::string_view source, std::uint8_t lineLength,
                 FormatOptions options = PlainOptions()) {
  options.lineLength = lineLength;
  MemorySource in(source);
  MemorySink out;
  EXPECT_EQ(RunPass(2, in, out, options, testing::EmptyDictionary()), 0);
  return out.TakeText();
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct WrapCase {
  std::string name;
  std::string source;    // "\n" line ends, written as CR LF
  std::string expected;  // "\n" line ends, written as CR LF
  // The wrapped text must mean what the source means. Off for sources that are no
  // Pascal the token check accepts (a string left open on its line, double quotes).
  bool checkMeaning = true;
};

void ExpectWraps(const std::vector<WrapCase>& cases, std::uint8_t lineLength = 40,
                 const FormatOptions& options = PlainOptions(),
                 std::source_location where = std::source_location::current()) {
  for (const WrapCase& c : cases) {
    std::string source = Crlf(c.source);
    std::string wrapped = Wrap(source, lineLength, options);
    ExpectEngineOutput(source, wrapped, Crlf(c.expected), 0, c.name, where);
    if (!c.checkMeaning) continue;
    // The proof itself, which reads the forms of every dialect.
    ProofResult proof = ProveSameProgram(
        source, wrapped, TokenRules{.wrapAllowances = true, .dialect = options.dialect});
    EXPECT_TRUE(proof.same) << c.name << ": the program differs at line " << proof.line;
  }
}

TEST(WrapPass, WorkedExample) {
  // The line has 69 characters; the piece with "over" would bring it from 37 to 42.
  std::string source =
      "x\r\n  Writeln('The quick brown fox jumps over the lazy dog', Count + 1);\r\n";
  std::string expected =
      "x\r\n"
      "  Writeln('The quick brown fox jumps '\r\n"
      "  +'over the lazy dog', Count + 1);\r\n";
  // The last line end begins an empty piece that carries the end-of-text byte.
  ExpectEngineOutput(source, Wrap(source, 40), expected, 1);
}

TEST(WrapPass, WhereLinesBreak) {
  const std::string long45(45, 'c');
  ExpectWraps({
      {"a line of lineLength - 1 characters is kept",
       "x\nabcdefghi abcdefghi abcdefghi abcdefghi\nz",
       "x\nabcdefghi abcdefghi abcdefghi abcdefghi\nz"},
      {"a line of lineLength characters breaks before its last piece",
       "x\nabcdefghi abcdefghi abcdefghi abcdefghij\nz",
       "x\nabcdefghi abcdefghi abcdefghi \nabcdefghij\nz"},
      // The first line counts from 1, so it breaks one character earlier.
      {"the first line: lineLength - 2 characters are kept",
       "abcdefghi abcdefghi abcdefghi abcdefgh\nz", "abcdefghi abcdefghi abcdefghi abcdefgh\nz"},
      {"the first line: lineLength - 1 characters break",
       "abcdefghi abcdefghi abcdefghi abcdefghi\nz",
       "abcdefghi abcdefghi abcdefghi \nabcdefghi\nz"},
      {"the first line keeps its leading blanks and continues in the first column",
       "    aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa\nz",
       "    aaaaaaaaa aaaaaaaaa aaaaaaaaa \naaaaaaaaa\nz"},
      {"an empty line stays empty", "x\n\ny", "x\n\ny"},
      {"a line of blanks keeps them", "x\n   \ny", "x\n   \ny"},
      // Eight blanks of indentation and pieces of six: five pieces fit behind the
      // indentation (38 characters); counted from the first column six would.
      {"continuation lines keep the indentation and count from it",
       "x\n        " + Repeat("abcde ", 11) + "abcde",
       "x\n        " + Repeat("abcde ", 5) + "\n        " + Repeat("abcde ", 5) +
           "\n        abcde abcde"},
      {"a leading tab counts 8 and is written as blanks", "x\n\t" + Repeat("abcde ", 11) + "abcde",
       "x\n        " + Repeat("abcde ", 5) + "\n        " + Repeat("abcde ", 5) +
           "\n        abcde abcde"},
      {"a tab inside a line counts one column", "x\nabcdefghi abcdefghi abcdefghi abc\tefghi\nz",
       "x\nabcdefghi abcdefghi abcdefghi abc\tefghi\nz"},
      {"a run with tabs is one piece and moves whole",
       "x\naaaaaaaaa bbbbbbbbb ccccccccc ddd\teee\tfff",
       "x\naaaaaaaaa bbbbbbbbb ccccccccc \nddd\teee\tfff"},
      {"a piece longer than the line moves whole and takes the next piece along",
       "x\n  ab " + long45 + " de fg", "x\n  ab \n  " + long45 + " \n  de fg"},
  });
}

TEST(WrapPass, LineStartsBetweenLinesThatFit) {
  // Lines around the one under test fit, so the pass copies most of them as they stand;
  // a line start that the pass rewrites must still be rewritten.
  const std::string blanks20(20, ' ');
  ExpectWraps({
      {"indentation deeper than half the line length is cut to it",
       "x\n  a\n" + std::string(25, ' ') + "b\n  c", "x\n  a\n" + blanks20 + "b\n  c"},
      {"indentation of half the line length stays", "x\n  a\n" + blanks20 + "b\n  c",
       "x\n  a\n" + blanks20 + "b\n  c"},
      {"a tab among the leading blanks becomes blanks", "x\n  a\n \tb\n  c",
       "x\n  a\n" + std::string(9, ' ') + "b\n  c"},
      {"empty lines and lines of blanks", "x\n  a\n\n  \n  b", "x\n  a\n\n  \n  b"},
      {"a line that would reach the last column breaks after lines that fit",
       "x\n  a\n  abcdefghi abcdefghi abcdefghi abcdefghij\n  b",
       "x\n  a\n  abcdefghi abcdefghi abcdefghi \n  abcdefghij\n  b"},
  });
  // A lone LF or CR ends a line too, and the pass writes CR LF for it.
  EXPECT_EQ(testing::Visible(Wrap("x\r\n  a\n  b\r  c\n\n  d\r\nz", 40)),
            testing::Visible("x\r\n  a\r\n  b\r\n  c\r\n\r\n  d\r\nz"));
}

TEST(WrapPass, LinesAcrossTheEndOfAnInputBlock) {
  // A line that fits and one that breaks before its last piece, each put across the end
  // of the pass's input block at every offset; whole or chunked, the output is
  // the lines' own wrapped forms one after the other.
  const std::string fits = "\r\n  abc := 'de fg'; {h}";
  const std::string breaks = "\r\n  abcdefghi abcdefghi abcdefghi abcdefghij";
  const std::string broken = "\r\n  abcdefghi abcdefghi abcdefghi \r\n  abcdefghij";
  const std::size_t kBlock = testing::PassReadSize(2);
  FormatOptions options = PlainOptions();
  options.lineLength = 40;
  for (std::size_t shift = 0; shift < breaks.size() + 2; ++shift) {
    std::string source = "x";
    while (source.size() + fits.size() + 40 < kBlock - shift) source += fits;
    // A line of padding makes the lines below begin `shift` bytes before the block ends.
    source += "\r\n  " + std::string(kBlock - shift - source.size() - 4, 'y');
    std::string expected = source;
    for (int i = 0; i < 3; ++i) {
      source += breaks + fits;
      expected += broken + fits;
    }
    std::string label = "shift " + std::to_string(shift);
    testing::ExpectSameText(Wrap(source, 40), expected, label);
    testing::ChunkedSource chunked(source, 4093);
    MemorySink out;
    EXPECT_EQ(RunPass(2, chunked, out, options, testing::EmptyDictionary()), 0);
    testing::ExpectSameText(out.text(), expected, label + ", read in chunks");
  }
}

TEST(WrapPass, TwoCharacterOperatorsStayWhole) {
  // The first character would end the line at 39, the second reaches 40: the operator
  // moves as one.
  std::vector<WrapCase> cases;
  for (std::string op : {":=", "<=", ">=", ".."}) {
    cases.push_back({op, "x\naaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaa" + op + "b",
                     "x\naaaaaaaaa aaaaaaaaa aaaaaaaaa \naaaaaaaa" + op + "b"});
  }
  ExpectWraps(cases);
}

TEST(WrapPass, BrokenLiterals) {
  // The "+'" that continues a literal is measured as the next pass writes it, "+ '": the
  // second line ends at column 39 then. With -k it stays "+'".
  const std::string twice =
      "x\n  s := 'aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn "
      "oooo';\ny";
  FormatOptions compact = PlainOptions();
  compact.keepCompact = true;
  ExpectWraps({{"with -k a literal broken twice gives three lines", twice,
                "x\n  s := 'aaaa bbbb cccc dddd eeee ffff '\n  +'gggg hhhh iiii jjjj kkkk llll "
                "mmmm '\n  +'nnnn oooo';\ny"}},
              40, compact);
  ExpectWraps({
      {"a literal broken twice gives three lines", twice,
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffff '\n  +'gggg hhhh iiii jjjj kkkk llll '\n  "
       "+'mmmm nnnn oooo';\ny"},
      {"the closing quote stays at the end of the line, the rest follows without +'",
       "x\n  Writeln('aaaa bbbb cccc dddd eeee ff ', x);\ny",
       "x\n  Writeln('aaaa bbbb cccc dddd eeee ff '\n  , x);\ny"},
      {"a part too long for a line of its own stays where it is, the next is moved",
       "x\n  s := 'aaaa " + std::string(40, 'b') + " cccc';\ny",
       "x\n  s := 'aaaa " + std::string(40, 'b') + " '\n  +'cccc';\ny"},
      {"a moved piece that holds the closing quote",
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffffff';\ny",
       "x\n  s := 'aaaa bbbb cccc dddd eeee '\n  +'ffffff';\ny"},
  });
}

// A string constant is the run of its glued parts ('..', #nn, ^X): no break parts them,
// and a literal of a constant that is indexed is not parted, or the index would apply to
// its last part only.
TEST(WrapPass, StringConstantsStayWhole) {
  const std::string longComment = "{" + std::string(5000, 'c') + "}";
  ExpectWraps({
      {"a control character and the literal glued to it",
       "x\n  s := 'abcdefghijklmnopqrstuvwxyz01'^ 'bc';\ny",
       "x\n  s := 'abcdefghijklmnopqrstuvwxyz01'^ 'bc';\ny"},
      {"two control characters glued", "x\n  s := 'abcdefghijklmnopqrstuvwxyz01' + ^-^A;\ny",
       "x\n  s := \n  'abcdefghijklmnopqrstuvwxyz01' + ^-^A;\ny"},
      {"the X of a control character opens no literal",
       "x\n  c := ^'; s := 'a,b cdefghijkl, mnopqrst, uvw';\ny",
       "x\n  c := ^'; s := 'a,b cdefghijkl, '\n  +'mnopqrst, uvw';\ny"},
      {"an index after the literal", "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' [30];\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \n  [30];\ny"},
      {"an index written with (. and .)",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' (.30.);\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \n  (.30.);\ny"},
      // A point binds to the constant as an index does.
      {"a point after the literal", "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'.x;\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'.\n  x;\ny"},
      {"a range after the literal", "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'..'z';\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'..\n  'z';\ny"},
      {"an index after a comment",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' {i} [30];\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \n  {i} [30];\ny"},
      {"an index after a glued #13",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'#13 [30];\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'#13 \n  [30];\ny"},
      {"an index after a form feed, a blank to the compiler",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'\f[30];\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'\f[30];\ny"},
      {"an index on the next line",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'\n  [30];\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'\n  [30];\ny"},
      {"an index at the end of the input",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' [30]",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \n  [30]"},
      {"no index: the literal is parted",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' + s;\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz '\n  +'0123456789' + s;\ny"},
      {"no index at the end of the input", "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz '\n  +'0123456789'"},
      // Waiting for the token after the constant holds what was read; past a few thousand
      // bytes the constant is left whole instead.
      {"a constant followed by a long comment is left whole",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' " + longComment + "\n  + s;\ny",
       "x\n  c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \n  " + longComment + "\n  + s;\ny"},
  });
}

// The token in front of a '^' decides what it is: after an operand a pointer, so that the
// "-" behind it is a minus and a break may follow; after anything else the start of ^X,
// here ^-, which the literal behind it is glued to.
TEST(WrapPass, TheTokenInFrontOfACaret) {
  ExpectWraps({
      {"an identifier", "x\n  s := aaaa + bbbb + ccccc + GG^-'dddddddd';\ny",
       "x\n  s := aaaa + bbbb + ccccc + GG^-\n  'dddddddd';\ny"},
      {"an identifier longer than any reserved word",
       "x\n  s := aaaa + b + implementations^-'dd';\ny",
       "x\n  s := aaaa + b + implementations^-\n  'dd';\ny"},
      {"a closing parenthesis", "x\n  s := aaaa + bbbb + ccccc + (g)^-'dddddddd';\ny",
       "x\n  s := aaaa + bbbb + ccccc + (g)^-\n  'dddddddd';\ny"},
      {"a reserved word", "x\n  s := aaaa + bbbb + ccccc + mod^-'dddddddd';\ny",
       "x\n  s := aaaa + bbbb + ccccc + mod^-'dddddddd';\ny"},
      {"the longest reserved word", "x\n  s := aaaa + b + implementation^-'ddd';\ny",
       "x\n  s := aaaa + b + implementation^-'ddd';\ny"},
      {"a reserved word and a blank", "x\n  s := aaaa + bbbb + ccccc + not ^-'dddddddd';\ny",
       "x\n  s := aaaa + bbbb + ccccc + not ^-'dddddddd';\ny"},
      {"a hexadecimal number, whose digits are letters",
       "x\n  s := aaaa + bbbb + ccccc + $FF^-'dddddddd';\ny",
       "x\n  s := aaaa + bbbb + ccccc + $FF^-'dddddddd';\ny"},
      {"a number with an exponent", "x\n  s := aaaa + bbbb + ccccc + 1E5^-'dddddddd';\ny",
       "x\n  s := aaaa + bbbb + ccccc + 1E5^-'dddddddd';\ny"},
      // After ':' a caret with a blank behind it is the pointer of a type; after '=' it
      // may be the constant of the blank, glued to the literal behind it (s = ^ 'dd').
      {"a colon", "x\n  type aaaa = record bbbbbbbbbbb: ^ 'dddddddd';\ny",
       "x\n  type aaaa = record bbbbbbbbbbb: ^ \n  'dddddddd';\ny"},
      {"an assignment", "x\n  type aaaa = record bbbbbbbbbbb:= ^ 'dddddddd';\ny",
       "x\n  type aaaa = record bbbbbbbbbbb:= ^ 'dddddddd';\ny"},
      {"an equals sign", "x\n  type aaaa = record bbbbbbbbbbbb = ^ 'ddddddd';\ny",
       "x\n  type aaaa = record bbbbbbbbbbbb = ^ 'ddddddd';\ny"},
      {"an equals sign and the blank of the constant",
       "x\n  n := n + 1; n := n + 1; if ssssssss =^ #10then n := 1;\ny",
       "x\n  n := n + 1; n := n + 1; if ssssssss =\n  ^ #10then n := 1;\ny"},
      {"less or equal", "x\n  type aaaa = record bbbbbbbbbbb <= ^ 'ddddddd';\ny",
       "x\n  type aaaa = record bbbbbbbbbbb <= ^ 'ddddddd';\ny"},
  });
}

// Code is looked at in blocks of bytes; whatever keeps a break out of a literal, a
// directive or an assembler block counts at every place in a block, and across the end of
// one, as anywhere else.
TEST(WrapPass, HazardsAtEveryPlaceInABlock) {
  struct Hazard {
    std::string text;
    std::string whole;  // what no break may part: not a literal, which "+'" continues
  };
  const std::vector<Hazard> hazards = {
      {"'aa bb cc dd ee ff gg'", ""},
      {"(*$I aa bb cc dd ee ff*)", "(*$I aa bb cc dd ee ff*)"},
      {"{$I aa bb cc dd ee ff gg}", "{$I aa bb cc dd ee ff gg}"},
      {"\"aa bb cc dd ee ff gg\"", "\"aa bb cc dd ee ff gg\""},
      {"1; asm mov ax, bx; mov cx, dx; mov dx, ax end",
       "asm mov ax, bx; mov cx, dx; mov dx, ax end"},
      {"1; ASM mov ax, bx; mov cx, dx; mov dx, ax END",
       "ASM mov ax, bx; mov cx, dx; mov dx, ax END"},
      {"#13asm mov ax, bx; mov cx, dx; mov dx, ax end",
       "asm mov ax, bx; mov cx, dx; mov dx, ax end"},
  };
  for (const Hazard& hazard : hazards) {
    for (int shift = 0; shift <= 36; ++shift) {
      // The name in front moves the hazard through the first blocks of the line, which the
      // pass takes whole up to the last piece that fits.
      std::string source = Crlf("x\n  " + std::string(shift, 'a') + " := " + hazard.text + ";\ny");
      std::string wrapped = Wrap(source, 40);
      std::string name = hazard.text + " after " + std::to_string(shift) + " letters";
      if (!hazard.whole.empty()) {
        EXPECT_NE(wrapped.find(hazard.whole), std::string::npos) << name << ":\n" << wrapped;
      }
      if (hazard.text[0] == '"') continue;  // no Pascal the token check accepts
      testing::MeaningResult meaning =
          testing::CompareMeaning(source, wrapped, testing::TokenRules{.wrapAllowances = true});
      EXPECT_EQ(meaning.verdict, testing::MeaningVerdict::Same) << name << ": " << meaning.detail;
    }
  }
}

// A comment opened by the last character of a line, wherever that falls in a block: the
// quote on the next line is in the comment, so the break there parts no literal.
TEST(WrapPass, ACommentOpenedAtTheEndOfALine) {
  for (const std::string opener : {"{", "(*"}) {
    const std::string closer = opener == "{" ? "}" : "*)";
    for (std::size_t shift = 0; shift + opener.size() <= 30; ++shift) {
      std::string name(shift, 'a');
      std::string source = Crlf("x\n  " + name + " := 1; " + opener +
                                "\n  it's aa bb cc dd ee ff gg hh ii jj kk " + closer + "\ny");
      std::string firstLine = "  " + name + " := 1; " + opener;  // which fits
      ExpectEngineOutput(source, Wrap(source, 40),
                         Crlf("x\n" + firstLine + "\n  it's aa bb cc dd ee ff gg hh ii jj \n  kk " +
                              closer + "\ny"),
                         0, opener + " after " + std::to_string(shift) + " letters");
    }
  }
}

// No line is left holding only its indentation blanks.
TEST(WrapPass, NoLineIsLeftWithOnlyIndentation) {
  const std::string long45(45, 'a');
  ExpectWraps({
      {"the first piece of a line reaching the length stays", "x\n" + long45 + " b\nz",
       "x\n" + long45 + " \nb\nz"},
      {"the first piece of an indented line stays", "x\n  " + long45 + " b\nz",
       "x\n  " + long45 + " \n  b\nz"},
      {"the first piece of the first line stays", long45 + " b\nz", long45 + " \nb\nz"},
      // Moved, the quote would close the literal on the line above and leave the
      // continuation line empty.
      {"a closing quote at the line end stays", "x\n  s := 'aaaa bbbb cccc dddd eeee fffff '\ny",
       "x\n  s := 'aaaa bbbb cccc dddd eeee fffff '\ny"},
      {"a closing quote followed by a blank stays; the next piece moves",
       "x\n  if s = 'aaaa bbbb cccc dddd eeee fff ' then",
       "x\n  if s = 'aaaa bbbb cccc dddd eeee fff ' \n  then"},
  });
}

// Only quotes that delimit literals count, and a literal ends with its line: no quote or
// "+'" goes into a comment or into code.
TEST(WrapPass, OnlyLiteralQuotesCount) {
  ExpectWraps({
      {"a quote in a brace comment", "x\n  {it's} aaaaa := bbbbb + ccccc + ddddd + eeeee;\ny",
       "x\n  {it's} aaaaa := bbbbb + ccccc + \n  ddddd + eeeee;\ny"},
      {"a quote in a paren-star comment", "x\n  (*it's*) aaa := bbbbb + ccccc + ddddd + eeeee;\ny",
       "x\n  (*it's*) aaa := bbbbb + ccccc + \n  ddddd + eeeee;\ny"},
      {"a quote in a comment over two lines",
       "x\n  { it's\n  } aaa := bbbbbbbbb + ccccc + ddddd + eeeee;\ny",
       "x\n  { it's\n  } aaa := bbbbbbbbb + ccccc + ddddd + \n  eeeee;\ny"},
      {"a quote in double-quoted text", "x\n  \"it's\" aaaaa := bbbbb + ccccc + ddddd + eeeee;\ny",
       "x\n  \"it's\" aaaaa := bbbbb + ccccc + \n  ddddd + eeeee;\ny", false},
      {"a literal left open ends with its line",
       "x\n  s := 'it;\n  aaaaa := bbbbb + ccccc + ddddd + eeeee + fffff;\ny",
       "x\n  s := 'it;\n  aaaaa := bbbbb + ccccc + ddddd + \n  eeeee + fffff;\ny", false},
      // Lines that fit are taken together; the quote left open is still closed by its line
      // end, so the brace after it is in a literal and the literal below is code.
      {"a literal left open ends with its line among lines that fit",
       "x\n  c := 'it;\n  s := 'a {';\n  t := 'aaaa bbbb cccc dddd eeee ffff gggg';\ny",
       "x\n  c := 'it;\n  s := 'a {';\n  t := 'aaaa bbbb cccc dddd eeee ffff '\n  +'gggg';\ny",
       false},
      // Two literals side by side without "+" would not compile.
      {"a piece that begins with a doubled quote continues the literal",
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffff '' gggg';\ny",
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffff '\n  +''' gggg';\ny"},
      {"a doubled quote that ends the literal", "x\n  s := 'aaaa bbbb cccc dddd eeee ffff ''';\ny",
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffff '\n  +'''';\ny"},
  });
}

// A comment to the end of the line is never broken, in every dialect: a break would make the
// rest of it code. Nothing in it opens a literal or a comment.
TEST(WrapPass, LineCommentsStayWhole) {
  for (Dialect dialect : {Dialect::bp7, Dialect::objfpc}) {
    FormatOptions options = PlainOptions();
    options.dialect = dialect;
    ExpectWraps(
        {
            {"a line comment is not broken",
             "x\n  a := b; // aaaa bbbb cccc dddd eeee ffff gggg\ny",
             "x\n  a := b; // aaaa bbbb cccc dddd eeee ffff gggg\ny"},
            {"a line comment that begins a line",
             "x\n  // aaaa bbbb cccc dddd eeee ffff gggg hhhh\ny",
             "x\n  // aaaa bbbb cccc dddd eeee ffff gggg hhhh\ny"},
            {"the code in front of it breaks",
             "x\n  aaaaa := bbbbb + ccccc + ddddd + eeeee; // c\ny",
             "x\n  aaaaa := bbbbb + ccccc + ddddd + \n  eeeee; // c\ny"},
            {"a quote in it opens no literal",
             "x\n  a := b; // it's\n  aaaaa := bbbbb + ccccc + ddddd + eeeee + fffff;\ny",
             "x\n  a := b; // it's\n  aaaaa := bbbbb + ccccc + ddddd + \n  eeeee + fffff;\ny"},
            {"a brace in it opens no comment",
             "x\n  a := b; // {\n  aaaaa := bbbbb + ccccc + ddddd + eeeee + fffff;\ny",
             "x\n  a := b; // {\n  aaaaa := bbbbb + ccccc + ddddd + \n  eeeee + fffff;\ny"},
        },
        40, options);
  }
}

// Joined by "+", two literals are the constant of their joined text only in Borland Pascal:
// elsewhere {$H+} may make the whole an AnsiString and its parts ShortStrings. There a
// literal is never parted; the line breaks elsewhere, or stays long.
TEST(WrapPass, LiteralsArePartedOnlyInBorlandPascal) {
  const std::string source = "x\n  s := 'aaaa bbbb cccc dddd eeee ffff gggg';\ny";
  for (Dialect dialect :
       {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
    FormatOptions options = PlainOptions();
    options.dialect = dialect;
    ExpectWraps(
        {{DialectName(dialect).data(), source,
          dialect == Dialect::bp7 ? "x\n  s := 'aaaa bbbb cccc dddd eeee ffff '\n  +'gggg';\ny"
                                  : source}},
        40, options);
    ExpectWraps({{"a literal that fits on the next line moves there whole",
                  "x\n  Writeln(aaaa, bbbb, cccc, dddd, 'eeee ffff');\ny",
                  "x\n  Writeln(aaaa, bbbb, cccc, dddd, \n  'eeee ffff');\ny"}},
                40, options);
  }
}

// No break falls inside a token, a glued string constant or a directive.
TEST(WrapPass, NoBreakInsideAToken) {
  ExpectWraps({
      {"after the point of a real number", "x\n  y := aaaa + bbbb + cccc + dddd + 3.14159 + e;\nz",
       "x\n  y := aaaa + bbbb + cccc + dddd + 3.14159 + \n  e;\nz"},
      {"after the exponent sign of a real number",
       "x\n  y := aaaa + bbbb + cccc + dddd + 11E-5 + e;\nz",
       "x\n  y := aaaa + bbbb + cccc + dddd + 11E-5 + \n  e;\nz"},
      {"after the point and after the exponent sign",
       "x\n  y := aaaa + bbbb + cccc + dddd + 2.5e+3 + e;\nz",
       "x\n  y := aaaa + bbbb + cccc + dddd + 2.5e+3 + \n  e;\nz"},
      {"after the exponent sign only", "x\n  y := aaaa + bbbb + cccc + ddd + 2.5e+3 + e;\nz",
       "x\n  y := aaaa + bbbb + cccc + ddd + 2.5e+3 + \n  e;\nz"},
      {"a range is two tokens and may break", "x\n  type t = array[0..999999999999999999999];\nz",
       "x\n  type t = array[0..\n  999999999999999999999];\nz"},
      {"between the star and the parenthesis of a comment's closer",
       "x\n  (* aaaa bbbb cccc dddd eeee ffff gg *) y := 1;\nz",
       "x\n  (* aaaa bbbb cccc dddd eeee ffff gg *) \n  y := 1;\nz"},
      {"between the point and the parenthesis of .)",
       "x\n  a := b(.aaaa, bbbb, cccc, dddd, eeee.) + 1;\nz",
       "x\n  a := b(.aaaa, bbbb, cccc, dddd, eeee.) + \n  1;\nz"},
      {"between a literal and the #-characters glued to it",
       "x\n  s := 'aaaa bbbb cccc dddd eeee fffff '#13#10 + t;\nz",
       "x\n  s := 'aaaa bbbb cccc dddd eeee fffff '#13#10 + \n  t;\nz"},
      {"between a literal and the ^-character glued to it",
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffff. '^M + t;\nz",
       "x\n  s := 'aaaa bbbb cccc dddd eeee ffff. '^M + \n  t;\nz"},
      // The break falls inside the literal part, which "+'" continues.
      {"inside the literal part of a glued constant",
       "x\n  s := aaaa + bbbb + cccc + ddd + #27' [';\nz",
       "x\n  s := aaaa + bbbb + cccc + ddd + #27' '\n  +'[';\nz"},
      {"inside a brace directive", "x\n  aaaa := bbbb; {$I cccccccccccccccc.inc}\nz",
       "x\n  aaaa := bbbb; {$I cccccccccccccccc.inc}\nz"},
      // Broken after "(*" the directive would become a comment.
      {"between the opener of a paren-star directive and its dollar",
       "x\n  aaaa := " + std::string(25, 'b') + "; (*$I c.inc*)\nz",
       "x\n  aaaa := " + std::string(25, 'b') + "; (*$I c.inc*)\nz"},
      {"inside a paren-star directive", "x\n  aaaa := bbbb; (*$I cccccccccccccc.inc*)\nz",
       "x\n  aaaa := bbbb; (*$I cccccccccccccc.inc*)\nz"},
      {"a comment that is no directive may break",
       "x\n  aaaa := bbbb; { cccccc dddddd eeeeeee }\nz",
       "x\n  aaaa := bbbb; { cccccc dddddd \n  eeeeeee }\nz"},
  });
}

// No break falls inside an assembler block: a statement there ends at its line end, and a
// DB string cannot be continued with "+".
TEST(WrapPass, NoBreakInsideAnAsmBlock) {
  ExpectWraps({
      {"statements and a DB string stay on their lines; after END lines break again",
       "x\n"
       "  asm\n"
       "    mov ax, bbbb; mov cx, dddd; mov dx, eeee; int 21h\n"
       "    db 'aaaa bbbb cccc dddd eeee ffff gggg'\n"
       "  end;\n"
       "  y := aaaaa + bbbbb + ccccc + ddddd + eeeee;\nz",
       "x\n"
       "  asm\n"
       "    mov ax, bbbb; mov cx, dddd; mov dx, eeee; int 21h\n"
       "    db 'aaaa bbbb cccc dddd eeee ffff gggg'\n"
       "  end;\n"
       "  y := aaaaa + bbbbb + ccccc + ddddd + \n"
       "  eeeee;\nz"},
      {"a label named end does not close the block",
       "x\n"
       "  Asm\n"
       "  @@end: mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  @End: mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  END; y := aaaaa + bbbbb + ccccc + ddddd;\nz",
       "x\n"
       "  Asm\n"
       "  @@end: mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  @End: mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  END; y := aaaaa + bbbbb + ccccc + \n"
       "  ddddd;\nz"},
      {"the words asm and end in comments and literals do not count",
       "x\n"
       "  s := 'asm'; { asm } aaaaa := bbbbb + ccccc + ddddd;\n"
       "  asm mov ax, bx { end } ; db 'end' ; mov cx, dxxxx end;\n"
       "  y := aaaaa + bbbbb + ccccc + ddddd + eeeee;\nz",
       "x\n"
       "  s := 'asm'; { asm } aaaaa := bbbbb + \n"
       "  ccccc + ddddd;\n"
       "  asm mov ax, bx { end } ; db 'end' ; mov cx, dxxxx end;\n"
       "  y := aaaaa + bbbbb + ccccc + ddddd + \n"
       "  eeeee;\nz"},
      // '#' and the digits of #13 and ^1 make no name of the word after them.
      {"asm after a '#', a #13 and a ^1",
       "x\n"
       "  s := #asm mov ax, bbbb; mov cx, dddd; mov dx, eeee; int 21h\n"
       "  end; s := #13asm mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  end; s := ^1asm mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  end;\nz",
       "x\n"
       "  s := #asm mov ax, bbbb; mov cx, dddd; mov dx, eeee; int 21h\n"
       "  end; s := #13asm mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  end; s := ^1asm mov ax, bbbb; mov cx, dddd; mov dx, eeee\n"
       "  end;\nz"},
      {"an end glued to a number does not close the block",
       "x\n"
       "  asm mov ax, 1end; mov cx, $end; mov dx, eeee; mov ax, bbbbbb\n"
       "  end;\nz",
       "x\n"
       "  asm mov ax, 1end; mov cx, $end; mov dx, eeee; mov ax, bbbbbb\n"
       "  end;\nz"},
      {"a block opened and closed on one line",
       "x\n  asm mov ax, 1 end; y := aaaaa + bbbbb + ccccc + ddddd;\nz",
       "x\n  asm mov ax, 1 end; y := aaaaa + \n  bbbbb + ccccc + ddddd;\nz"},
  });
}

// After the "end." that ends the program the compiler reads nothing, and only the characters
// of the notes there count: a quote delimits no literal, so no quote or "+'" is added.
TEST(WrapPass, NotesAfterTheProgramKeepTheirCharacters) {
  const std::string note = "  Note: 'aaaa bbbb cccc dddd eeee ffff gggg' and hhhh iiii\n";
  const std::string noteKept = "  Note: 'aaaa bbbb cccc dddd eeee ffff gggg' \n  and hhhh iiii\n";
  const std::string code = "  s := 'aaaa bbbb cccc dddd eeee ffff gggg';\n";
  const std::string codeParted = "  s := 'aaaa bbbb cccc dddd eeee ffff '\n  +'gggg';\n";
  ExpectWraps({
      {"a literal in a note is not parted", "x\nend.\n" + note + "y", "x\nend.\n" + noteKept + "y"},
      {"a comment between the end and its point", "x\nEnd {last}.\n" + note + "y",
       "x\nEnd {last}.\n" + noteKept + "y"},
      // One of two branches may hold the end of the program.
      {"an end. inside a conditional directive is no end",
       "x\n{$IFDEF A}\nend.\n{$ENDIF}\n" + code + "y",
       "x\n{$IFDEF A}\nend.\n{$ENDIF}\n" + codeParted + "y"},
      {"after its ENDIF an end. ends the program",
       "x\n(*$ifdef A*)\nend.\n(*$endif*)\nend.\n" + note + "y",
       "x\n(*$ifdef A*)\nend.\n(*$endif*)\nend.\n" + noteKept + "y"},
      {"a label, a number and a range are no end of the program",
       "x\n  a := @end. + $end. + [end..b];\n" + code + "y",
       "x\n  a := @end. + $end. + [end..b];\n" + codeParted + "y"},
  });
}

// No character is lost, however long a piece; columns stay 8 bits wide.
TEST(WrapPass, LongPiecesAreWrittenWhole) {
  const std::string long300(300, 'c');
  const std::string long290(290, 'c');
  const std::string literal290(290, 'b');
  ExpectWraps({
      {"a piece of more than 255 characters", "x\n  ab " + long300 + " de fg",
       "x\n  ab \n  " + long300 + " \n  de fg"},

      // 2 + 291 characters leave the column at 37, so the next piece fits behind it.
      {"a part of a literal of more than 255 characters stays on its line",
       "x\n  s := 'aaaa " + literal290 + " b';\ny",
       "x\n  s := 'aaaa " + literal290 + " '\n  +'b';\ny"},
      {"the column counts modulo 256", "x\n  ab " + long290 + " d e",
       "x\n  ab \n  " + long290 + " d e"},
  });
}

TEST(WrapPass, CommentColumn) {
  FormatOptions at5 = PlainOptions();
  at5.commentColumnSet = true;
  at5.commentColumn = 5;
  ExpectWraps(
      {
          {"a brace or paren-star in a literal gets no blanks; a comment in code does",
           "x\n  s := 'a {b} (*c*)'; {d} (*e*)", "x\n  s := 'a {b} (*c*)';     {d}     (*e*)"},
          // A directive may run over lines: a brace inside it opens nothing.
          {"a brace inside a directive gets no blanks", "{$I a\n  x; {b}\n  y; (*c*)",
           "    {$I a\n  x; {b}\n  y;     (*c*)"},
          // The next pass puts a comment that opens a line at the comment column.
          {"a moved comment goes to the comment column",
           "x\n  aaaa := bbbb + cccc + dddd + eeee; {ffff}",
           "x\n  aaaa := bbbb + cccc + dddd + eeee; \n    {ffff}"},
          {"or stays behind a deeper indentation",
           "x\n      aaaa := bbbb + cccc + dddd + ee; {ffff}",
           "x\n      aaaa := bbbb + cccc + dddd + ee; \n      {ffff}"},
          // A line comment goes to the comment column where it opens a line; its text is
          // copied as it stands.
          {"a line comment opening a line", "x\n  // a {b} (*c*)", "x\n    // a {b} (*c*)"},
          {"a line comment after code", "x; // a {b} (*c*)", "x; // a {b} (*c*)"},
      },
      40, at5);
}

TEST(WrapPass, EndOfInput) {
  ExpectWraps({
      {"an empty source", "", ""},
      {"a single character", "x", "x"},
      // The piece written when the input ends carries the last character: it never
      // becomes a piece of its own that a break could separate.
      {"the last character stays with the last piece", "x\n  y := " + std::string(40, '1') + ".5",
       "x\n  y := \n  " + std::string(40, '1') + ".5"},
  });
  // A break character taken last leaves the end-of-text byte as look-ahead.
  ExpectEngineOutput("x;", Wrap("x;", 40), "x;", 1);
  ExpectEngineOutput("x\x1Ay", Wrap("x\x1Ay", 40), "x", 0);
}

TEST(WrapPass, EndsAtAReadOrWriteFailureWithItsStatus) {
  FormatOptions options = PlainOptions();
  options.lineLength = 40;
  // The failure falls in the middle of a line that is being broken.
  testing::FailingSource failingSource(
      "x\r\n  aaaa := bbbbb + ccccc + ddddd + eeeee + fffff + ggggg");
  MemorySink sink;
  EXPECT_EQ(RunPass(2, failingSource, sink, options, testing::EmptyDictionary()), kDiskReadError);

  std::string text = Crlf("x\n  aaaa := bbbbb + ccccc + ddddd + eeeee + fffff;\n");
  MemorySource source(text);
  testing::FailingSink failingSink;
  EXPECT_EQ(RunPass(2, source, failingSink, options, testing::EmptyDictionary()), kDiskWriteError);
}

// All three passes: formatted, wrapped, formatted again. The output must also mean what
// the source means.
void ExpectThreePasses(const std::string& name, std::uint8_t lineLength, const std::string& source,
                       const std::string& expected, int endMarks,
                       std::source_location where = std::source_location::current()) {
  FormatOptions options;
  options.lineLength = lineLength;
  std::string formatted = testing::Formatted(source, options);
  ExpectEngineOutput(source, formatted, expected, endMarks, name, where);
  testing::MeaningResult meaning =
      testing::CompareMeaning(source, testing::WithoutTrailingEndOfFileMarks(formatted),
                              testing::TokenRules{.wrapAllowances = true});
  EXPECT_EQ(meaning.verdict, testing::MeaningVerdict::Same) << name << ": " << meaning.detail;
}

TEST(WrapPass, ThreePassesOverTheWorkedExample) {
  ExpectThreePasses("the worked example in a program", 40,
                    Crlf("program Fox;\n"
                         "var Count: Integer;\n"
                         "begin\n"
                         "Writeln('The quick brown fox jumps over the lazy dog', Count + 1);\n"
                         "end.\n"),
                    Crlf("Program Fox;\n"
                         "Var Count: Integer;\n"
                         "Begin\n"
                         "  WriteLn ('The quick brown fox jumps '\n"
                         // The third pass spaces the "+" that the wrap put in front.
                         "  + 'over the lazy dog', Count + 1);\n"
                         "End.\n"),
                    2);
}

TEST(WrapPass, ThreePassesKeepStringConstantsWhole) {
  ExpectThreePasses("a control character glued to a literal", 40,
                    "s := 'abcdefghijklmnopqrstuvwxyz01'^ 'bc';\r\n",
                    "s := 'abcdefghijklmnopqrstuvwxyz01'^ 'bc';\r\n", 2);
  ExpectThreePasses("an indexed literal", 40,
                    "c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'[30];\r\n",
                    "c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \r\n[30];\r\n", 2);
  ExpectThreePasses("an indexed literal with a comment before the index", 40,
                    "c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789'(*i*)[30];\r\n",
                    "c := 'abcdefgh ijklmnop qrstuvwxyz 0123456789' \r\n(*i*) [30];\r\n", 2);
}

TEST(WrapPass, ThreePassesOverNotesAfterTheProgram) {
  ExpectThreePasses("a literal in a note after the program", 40,
                    Crlf("program Notes;\n"
                         "begin\n"
                         "end.\n"
                         "Written by: 'the first author of this little program'\n"),
                    Crlf("Program Notes;\n"
                         "Begin\n"
                         "End.\n"
                         "Written by: 'the first author of this little program'\n"),
                    2);
}

std::string Fixture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(testing::ReadFileBytes(std::string(KEMPT_FIXTURES_DIR) + "/wrap/" + name, &bytes))
      << name;
  return bytes;
}

// A program with a directive longer than the line, a literal with doubled quotes and
// glued characters, real numbers, an assembler block and a comment holding a quote.
TEST(WrapPass, ThreePassesOverAProgramFullOfHazards) {
  std::string source = Fixture("hazards.pas");
  ExpectThreePasses("hazards.pas at 40", 40, source, Fixture("hazards.s40.out"), 2);
  ExpectThreePasses("hazards.pas at 60", 60, source, Fixture("hazards.s60.out"), 2);
}

// Formatting the output again with the same options gives it back, byte for byte: each row
// is a text whose second run once differed from its first.
TEST(WrapPass, TheOutputFormatsToItself) {
  auto with = [](std::uint8_t lineLength, std::uint16_t commentColumn) {
    FormatOptions options = PlainOptions();
    options.lineLength = lineLength;
    options.commentColumnSet = commentColumn != 0;
    options.commentColumn = commentColumn != 0 ? commentColumn : 1;
    return options;
  };
  auto compact = [](FormatOptions options) {
    options.keepCompact = true;
    return options;
  };
  const std::string blanks19(19, ' ');
  struct FixedPointCase {
    std::string name;
    FormatOptions options;
    std::string source;
    std::string expected;  // before its end-of-text bytes
    int endMarks;
  };
  const FixedPointCase cases[] = {
      // A comment after code gets the comment column's blanks once: not again on the
      // next run, nor from the later passes of a run with a line length.
      {"a comment after code, one pass", with(255, 20), Crlf("begin\n  x := 1; { c }\nend.\n"),
       Crlf("begin\n  x := 1; " + blanks19 + "{ c }\nend.\n"), 2},
      {"a comment after code, three passes", with(80, 20), Crlf("begin\n  x := 1; { c }\nend.\n"),
       Crlf("begin\n  x := 1; " + blanks19 + "{ c }\nend.\n"), 2},
      {"a comment already that far from the code stays", with(255, 20),
       Crlf("begin\n  x := 1;" + blanks19 + "{ c }\nend.\n"),
       Crlf("begin\n  x := 1;" + blanks19 + "{ c }\nend.\n"), 2},
      {"a paren-star comment the wrap pass moves out", with(80, 20),
       Crlf("begin\n  x := 1; (* c *)\nend.\n"),
       Crlf("begin\n  x := 1; " + blanks19 + "(* c *)\nend.\n"), 2},
      {"two directives on the first line", with(60, 20), Crlf("{$mode objfpc}{$H+}\nbegin end.\n"),
       Crlf(blanks19 + "{$mode objfpc} " + blanks19 + "{$H+}\nbegin end.\n"), 2},
      // The wrap pass measures a line with the comment column's blanks it puts in, and a
      // comment it moves to a new line where the next pass puts it.
      {"a comment moved to a new line", with(80, 20),
       Crlf("begin\n    OldSigInt:={$ifdef Unix}fpSignal{$else}Signal{$endif}(SIGINT,NewSignal);\n"
            "end.\n"),
       Crlf("begin\n  OldSigInt := " + blanks19 + "{$ifdef Unix} fpSignal" + blanks19 + "\n" +
            blanks19 + "{$else} Signal" + blanks19 + "{$endif} (SIGINT, \n  NewSignal);\nend.\n"),
       2},
      // A line the wrap pass starts is measured where the last pass indents it: by the
      // block open there (USES, an IF's condition), and with the blank that pass puts
      // into the "+'" of a parted literal.
      {"a USES clause broken twice", with(60, 0),
       Crlf("uses acTypes,AEDataModel,Appearance,CFArray,CFAttributedString,CGContext,"
            "uickdrawTypes,TextCommon,Collections,CarbonEventsCore,HIObject;\n"),
       Crlf("uses acTypes, AEDataModel, Appearance, CFArray, \n  CFAttributedString, "
            "CGContext, uickdrawTypes, \n  TextCommon, Collections, CarbonEventsCore, "
            "HIObject;\n"),
       2},
      {"an IF's condition broken twice", with(60, 0),
       Crlf("begin\n  if (aaaaaaaaaa = bbbbbbbbbbbb) and (cccccccccccc = dddddddddddd) and "
            "(eeeeeee = ffffff) and (gggggggggg = hhhhhhh) then x := 1;\nend.\n"),
       Crlf("begin\n  if (aaaaaaaaaa = bbbbbbbbbbbb) and (cccccccccccc = \n     dddddddddddd) "
            "and (eeeeeee = ffffff) and \n     (gggggggggg = hhhhhhh) \n  then x := 1;\nend.\n"),
       2},
      {"a literal parted twice", with(60, 0),
       Crlf("begin\n  s := 'aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm "
            "nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvv';\nend.\n"),
       Crlf("begin\n  s := 'aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj '\n  + 'kkkk "
            "llll mmmm nnnn oooo pppp qqqq rrrr ssss tttt '\n  + 'uuuu vvv';\nend.\n"),
       2},
      // Behind the "+ '" the last pass writes, a part too long for any line would be moved
      // once more by the next run, leaving the "+" by itself: it stays where it is.
      {"a part of a literal too long for any line", with(40, 0),
       Crlf("begin\n  s := 'aaaa " + std::string(40, 'b') + " cccc';\nend.\n"),
       Crlf("begin\n  s := 'aaaa " + std::string(40, 'b') + " '\n  + 'cccc';\nend.\n"), 2},
      {"a part of a literal too long for any line, -k", compact(with(40, 0)),
       Crlf("begin\n  s := 'aaaa " + std::string(40, 'b') + " cccc';\nend.\n"),
       Crlf("begin\n  s := 'aaaa " + std::string(40, 'b') + " '\n  +'cccc';\nend.\n"), 2},
      // A block opened behind a break (the DO of a FOR broken in its bounds) is indented
      // by the last pass from the new line, deeper than the first pass had it: its lines
      // are measured there. A block whose closing word the last pass moves to a line of its
      // own (THEN BEGIN behind a broken condition) stays where it was.
      {"a block opened behind a break", with(80, 0),
       Crlf("begin\n  if assigned(FUpdateBlobBuffers) then for r:=0 to "
            "length(FUpdateBlobBuffers)-1 do\n"
            "  if assigned(FUpdateBlobBuffers[r]) then\n"
            "  if FUpdateBlobBuffers[r]^.OrgBufID >= 0 then\n"
            "  FBlobBuffers[FUpdateBlobBuffers[r]^.OrgBufID] := FUpdateBlobBuffers[r];\nend.\n"),
       Crlf("begin\n  if assigned (FUpdateBlobBuffers) then for r := 0 to length \n"
            "    (FUpdateBlobBuffers) - 1 do\n      if assigned (FUpdateBlobBuffers [r] ) then\n"
            "        if FUpdateBlobBuffers [r]^. OrgBufID >= 0 then\n"
            "          FBlobBuffers [FUpdateBlobBuffers [r]^. OrgBufID] := \n"
            "          FUpdateBlobBuffers [r];\nend.\n"),
       2},
      // A BEGIN right below takes the block's place, at the new line's indentation.
      {"a block opened behind a break, then BEGIN", with(80, 0),
       Crlf("begin\n  with cursor as TIBCursor do for SQLVarNr := 0 to High(ParamBinding) + "
            "1111111 do\n  begin\n    Xxxxxxxx := Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa + "
            "Bbbbbbbbbbbbbbbbbbbbbbbbbbbbb;\n  end;\nend.\n"),
       Crlf("begin\n  with cursor as TIBCursor do for SQLVarNr := 0 to High (ParamBinding) + \n"
            "    1111111 do\n    begin\n      Xxxxxxxx := Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa + \n"
            "      Bbbbbbbbbbbbbbbbbbbbbbbbbbbbb;\n    end;\nend.\n"),
       2},
      {"a block opened behind a closing word the last pass moves", with(60, 0),
       Crlf("begin\n  if (result = tkIdentifier) or (SectionLength <> Length(Infos)) then begin\n"
            "  Error(SErrInvalidCharacter, [tStart, tcol, TokenStart[0]]);\n  end;\nend.\n"),
       Crlf("begin\n  if (result = tkIdentifier) or (SectionLength <> Length \n     (Infos) ) \n"
            "  then begin\n    Error (SErrInvalidCharacter, [tStart, tcol, TokenStart \n"
            "    [0] ] );\n  end;\nend.\n"),
       2},
      // A comment behind code is measured with the comment column's blanks in front of it.
      {"a paren-star comment the comment column pushes past the line", with(60, 20),
       Crlf("begin\n  if not (Status.Use_StdErrout) then (* StdErr is flushed after every "
            "line *)\n    x := 1;\nend.\n"),
       Crlf("begin\n  if not (Status. Use_StdErrout) then \n" + blanks19 +
            "(* StdErr is flushed after every line *)\n    x := 1;\nend.\n"),
       2},
      {"a brace inside a paren-star comment", with(80, 20),
       Crlf("(*\nx; { a comment long enough to need more room than it has left }\n*)\n"),
       Crlf(blanks19 + "(*\nx; " + blanks19 +
            "{ a comment long enough to need more room than it has \nleft }\n*)\n"),
       2},
  };
  for (const FixedPointCase& c : cases) {
    std::string once = testing::Format(c.source, c.options);
    ExpectEngineOutput(c.source, once, c.expected, c.endMarks, c.name);
    testing::ExpectSameText(testing::Format(once, c.options), once, c.name + ", formatted again");
  }
}

}  // namespace
}  // namespace kempt
