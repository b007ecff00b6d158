// The lines a run keeps as they stand: the regions left as written, whole outputs of the
// in-memory run (which the run in place, --check, --diff and the filter share), each also
// formatted again to itself; and the merge behind them and --lines, on texts given whole.
#include "shell/kept_lines.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"
#include "shell/memory_pipeline.h"
#include "shell/proved_passes.h"
#include "support/engine.h"
#include "support/shell_harness.h"
#include "support/test_text.h"

namespace kempt {
namespace {

// Starts from the plain options and changes only the line length, so a case can force wrapping at
// a small width, such as 40, without disturbing any other option.
FormatOptions WithLineLength(std::uint8_t length) {
  FormatOptions options = testing::PlainOptions();
  options.lineLength = length;
  return options;
}

// From a comment {kempt: off} to the next {kempt: on} the lines are written as they stand,
// the marks' own lines whole; the lines after the region are indented by the blocks it opened.
TEST(RegionsLeftAsWritten, AreWrittenAsTheyStandAndTheTextAfterThemIsFormatted) {
  // In the first case the outer begin accounts for two blanks and the begin inside the region for
  // two more, so y after the region is expected at four. The end that closes the region's block is
  // then expected at two, which shows that blocks opened in kept lines still count.
  struct Case {
    const char* name;
    std::string source;
    // Serves twice, as the result of the first run and as the input of the second, so it has to be
    // a text that formatting leaves unchanged.
    std::string expected;
    FormatOptions options = testing::PlainOptions();
    // With Keep the DOS case expects \r\n throughout and two \x1a bytes after the last line. With
    // Lf the same source ends without them, and \r\n remains only on the region's lines.
    EolMode eol = EolMode::Keep;
  } cases[] = {
      {"a region, its trailing blanks kept in Unix text",
       "program p;\nbegin\n{kempt: off}\nif a then begin\n   x  :=  1;   \n{kempt: "
       "on}\ny:=2;\nend;\n"
       "z:=3;\nend.\n",
       "program p;\nbegin\n{kempt: off}\nif a then begin\n   x  :=  1;   \n{kempt: on}\n    y := "
       "2;\n"
       "  end;\n  z := 3;\nend.\n"},
      {"either comment, any letter case, blanks inside",
       "begin\n(* KEMPT : Off *)\nx:=1;\n{ kempt:ON}\ny:=2;\nend.\n",
       "begin\n(* KEMPT : Off *)\nx:=1;\n{ kempt:ON}\n  y := 2;\nend.\n"},
      {"without an on, to the end", "begin\n{kempt: off}\nx:=1;\n   y:=2;\nend.\n",
       "begin\n{kempt: off}\nx:=1;\n   y:=2;\nend.\n"},
      {"marks in a string or in another comment are none",
       "begin\nwriteln('{kempt: off}');\n{ a (*kempt: off*) b }\nx:=1;\nend.\n",
       "begin\n  writeln ('{kempt: off}');\n  { a (*kempt: off*) b }\n  x := 1;\nend.\n"},
      {"nor are other comments and directives",
       "begin\n{kempt: offf}\nx:=1;\n{kempt off}\ny:=1;\n{$kempt: off}\nz:=1;\nend.\n",
       "begin\n  {kempt: offf}\n  x := 1;\n  {kempt off}\n  y := 1;\n  {$kempt: off}\n  z := "
       "1;\nend.\n"},
      {"the marks' lines whole, code beside them included",
       "begin\nx:=1; {kempt: off} y:=2;\nz  :=  3;\n{kempt: on} z:=3;\nw:=4;\nend.\n",
       "begin\nx:=1; {kempt: off} y:=2;\nz  :=  3;\n{kempt: on} z:=3;\n  w := 4;\nend.\n"},
      {"a region of one line", "begin\n{kempt: off} x:=1; {kempt: on}\ny:=1;\nend.\n",
       "begin\n{kempt: off} x:=1; {kempt: on}\n  y := 1;\nend.\n"},
      {"an on outside a region and an off inside one mean nothing",
       "begin\n{kempt: on}\nx:=1;\n{kempt: off}\ny:=1;\n{kempt: off}\nz:=1;\n{kempt: on}\nw:=1;\n"
       "{kempt: on}\nv:=1;\nend.\n",
       "begin\n  {kempt: on}\n  x := 1;\n{kempt: off}\ny:=1;\n{kempt: off}\nz:=1;\n{kempt: on}\n"
       "  w := 1;\n  {kempt: on}\n  v := 1;\nend.\n"},
      {"no line of a region is wrapped",
       "begin\n{kempt: off}\nwriteln(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20);\n"
       "s:='a very long string that would be parted by the wrapping of this line';\n{kempt: on}\n"
       "writeln(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20);\nend.\n",
       "begin\n{kempt: off}\nwriteln(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20);\n"
       "s:='a very long string that would be parted by the wrapping of this line';\n{kempt: on}\n"
       "  writeln (1, 2, 3, 4, 5, 6, 7, 8, 9,\n  10, 11, 12, 13, 14, 15, 16, 17, 18,\n  19, 20);\n"
       "end.\n",
       WithLineLength(40)},
      {"a DOS text", "begin\r\n{kempt: off}\r\nx  :=1;  \r\n{kempt: on}\r\ny:=1;\r\nend.\r\n",
       "begin\r\n{kempt: off}\r\nx  :=1;  \r\n{kempt: on}\r\n  y := 1;\r\nend.\r\n\x1a\x1a"},
      // A region keeps its line ends too: --eol converts the other lines.
      {"a DOS text written as Unix text",
       "begin\r\n{kempt: off}\r\nx  :=1;  \r\n{kempt: on}\r\ny:=1;\r\nend.\r\n",
       "begin\n{kempt: off}\r\nx  :=1;  \r\n{kempt: on}\r\n  y := 1;\nend.\n",
       testing::PlainOptions(), EolMode::Lf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string formatted;
    Refusal refusal;
    // ASSERT_EQ leaves the whole test on failure, so the cases after a failed run are not tried,
    // while a mere difference in text lets the loop go on.
    ASSERT_EQ(FormatInMemory(c.source, c.options, testing::EmptyDictionary(), c.eol, &formatted,
                             &refusal),
              0);
    EXPECT_EQ(refusal.pass, 0);
    testing::ExpectSameText(formatted, c.expected, "the output");
    std::string again;
    // The second run reads the expected text, not the first run's output, so a wrong first result
    // cannot blur this check. For the DOS case it also shows that the two \x1a bytes already at
    // the end are not added again.
    ASSERT_EQ(
        FormatInMemory(c.expected, c.options, testing::EmptyDictionary(), c.eol, &again, &refusal),
        0);
    testing::ExpectSameText(again, c.expected, "the output formatted again");
  }
}

// The text has to be one whole comment and nothing else: a blank after the closing brace, a full
// stop after the word or a closer of the other kind makes it no mark. Blanks and tabs may stand
// around the words, but a line break may not.
TEST(RegionsLeftAsWritten, MarksAreTheirWordAColonAndOnOrOff) {
  struct Case {
    const char* text;
    bool mark;
    // Means something only where mark is true, so the rows that are no marks leave it out.
    bool off = false;
  } cases[] = {
      {"{kempt: off}", true, true},    {"{kempt:on}", true, false},
      {"{ KEMPT : OFF }", true, true}, {"{\tKempt\t:\tOn\t}", true, false},
      {"(*kempt: off*)", true, true},  {"(* kempt:on *)", true, false},
      {"{kempt: off", false},          {"{kempt: offf}", false},
      {"{kempt off}", false},          {"{kempt: off *)", false},
      {"(*kempt: off}", false},        {"{$kempt: off}", false},
      {"{kempt: off} ", false},        {"{ kempt: off. }", false},
      {"{kemp: off}", false},          {"{kempt:\noff}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected answer, so a call that reports a mark without setting
    // off fails. For "{kempt: off}" it starts false and has to become true.
    bool off = !c.off;
    EXPECT_EQ(IsRegionMark(c.text, &off), c.mark);
    if (c.mark) {
      EXPECT_EQ(off, c.off);
    }
  }
}

// The quick look that spares the lexer: the word in any letter case, anywhere, in memory
// and in a file read in blocks (the word across two of them too).
TEST(RegionsLeftAsWritten, TheQuickLookFindsTheWordAnywhere) {
  // The straddling case puts 65534 letters before the word, so K and e end the first 65536 bytes
  // and M, p and T begin the next. If the reader's block size changes, this must follow, or the
  // case passes without testing the join.
  const std::size_t block = 64 * 1024;
  struct Case {
    const char* name;
    std::string text;
    // True says only that the word occurs, not that there is a mark: "{kempt off}" holds the word
    // and is still no mark.
    bool may;
  } cases[] = {
      {"none", std::string(3 * block, 'k'), false},
      {"empty", "", false},
      {"cut short at the end", "{kemp", false},
      {"the word alone", "kempt", true},
      {"after other k", "kk kemp KEMP kEmPt", true},
      {"across two blocks", std::string(block - 2, 'x') + "KeMpT", true},
      {"at the end of a long text", std::string(2 * block + 7, ' ') + "kempt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MayHoldRegionMarks(c.text), c.may);
    testing::ScratchDirectory dir;
    dir.Write("a.pas", c.text);
    PosixFileSystem files;
    // Preset to the wrong answer, so the call has to write it in every case, the empty file
    // included, and not just return 0.
    bool may = !c.may;
    ASSERT_EQ(FileMayHoldRegionMarks(files, dir.PathOf("a.pas"), &may), 0);
    EXPECT_EQ(may, c.may);
  }
}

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
      {"a literal parted by wrapping pairs with its line",
       "s:='abcdef';\nt:=1;\n",
       "s := 'abc'+\n'def';\nt := 1;\n",
       {{2, 2}},
       "s:='abcdef';\nt := 1;\n"},
      {"and so it does parted the other way",
       "s:='abcdef';\nt:=1;\n",
       "s := 'abc'\n+ 'def';\nt := 1;\n",
       {{1, 1}},
       "s := 'abc'\n+ 'def';\nt:=1;\n"},
      // A token on another line (formatting never moves one) ends the pairing.
      {"lines that do not pair up are one run",
       "x:=1;\ny:=2;\nz:=3;\n",
       "x := 1; y\n:= 2;\nz := 3;\n",
       {{2, 2}},
       "x := 1; y\n:= 2;\nz := 3;\n"},
      // Compared line by line, the formatted first line would be the source's second one.
      {"lines pair in order, whatever equal lines stand elsewhere",
       "end;\n  end;\n",
       "  end;\nend;\n",
       {{1, 1}},
       "  end;\n  end;\n"},
      {"past the end", "a:=1;\n", "a := 1;\n", {{2, 5}}, "a:=1;\n"},
      // The squeezed lines pair up, but "a b" is not "ab": the merged text is refused.
      {"a merge the proof refuses", "x := a b;\ny:=1;\n", "x := ab;\ny := 1;\n", {{1, 1}}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The merge works in place: text goes in as the formatted result and comes out with the
    // source's lines put back outside the ranges.
    std::string text = c.formatted;
    Refusal refusal;
    // The return value is 0 for the refused merge too, so it does not tell whether the merge was
    // accepted; refusal has to be looked at as well.
    ASSERT_EQ(KeepLinesAsWritten(c.source, c.ranges, ProofRulesForAllPasses(3, Dialect::bp7), &text,
                                 &refusal),
              0);
    // For the refused merge this demands an empty text, so neither the formatted input nor the
    // unproved merge may be left in it.
    testing::ExpectSameText(text, c.expected);
    // An empty expected text stands for a refusal by pass 1, so a case whose proper result is
    // empty cannot be written in this table.
    EXPECT_EQ(refusal.pass, c.expected.empty() ? 1 : 0);
    EXPECT_EQ(refusal.line, c.refusedAt);
  }
}

// Lines count from 1, and first may equal last but not exceed it. 999999999 is still read and
// 1000000000 is not. Both numbers are required, and signs, blanks or a second colon make the whole
// text unreadable.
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
    // After a refused text the contents of range are left open, so callers should look at it only
    // when the parse returned true.
    if (c.read) {
      EXPECT_EQ(range.first, c.range.first);
      EXPECT_EQ(range.last, c.range.last);
    }
  }
}

}  // namespace
}  // namespace kempt
