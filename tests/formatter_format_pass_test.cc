// The formatting pass as a whole: line starts, the end of the input, comment columns, and
// its read and write failures.
#include <gtest/gtest.h>

#include <string>

#include "support/engine.h"
#include "support/expect_output.h"
#include "support/stream_doubles.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Format;
using testing::PlainOptions;
using testing::VerifyFormat;
using testing::Visible;

struct PassCase {
  const char* name;
  std::string source;
  std::string expected;
  int endMarks = 0;  // the end-of-text bytes written after `expected`
};

TEST(FormatPass, EndOfInput) {
  const PassCase cases[] = {
      {"empty source", "", ""},
      {"a full stop last", "begin\r\nx\r\nend.", "begin\r\n  x\r\nend."},
      // A handler that takes the last byte leaves the end-of-text byte as look-ahead.
      {"a word last", "x := 1;\r\nEND", "x := 1;\r\nEND", 1},
      {"a lone LF last", "x;\n", "x;\n"},
      {"a lone CR last", "x;\r", "x;\r"},
      {"CR LF last", "x;\r\n", "x;\r\n", 2},
      {"CR LF last inside a block", "begin\r\n", "begin\r\n  ", 2},
      {"CR LF and end-of-text last", "x;\r\n\x1A", "x;\r\n", 2},
      // A text ends at its first end-of-text byte, however the reader comes to it.
      {"text after end-of-text is not read", "x;\x1Ay;", "x;"},
      {"end-of-text after a line end", "x;\r\n\x1Ay;", "x;\r\n", 2},
      {"end-of-text after a word",
       "ab\x1A"
       "cd",
       "ab", 1},
      // Far from the end of what was read, the word is read many bytes at a time.
      {"end-of-text after a word, much text behind it",
       "ab\x1A"
       "cd efgh ijklmnop qrstuvwxyz abcdefghijklmnopqrstuvwxyz",
       "ab", 1},
      {"the only character", "x", "x"},
      {"the only character after blanks", " \t x", "x"},
      {"only blanks", "   ", ""},
      {"the only character is end-of-text", "\x1A", "", 1},
  };
  for (const PassCase& c : cases) {
    VerifyFormat(c.source, c.expected, c.endMarks, PlainOptions(), c.name);
  }
}

TEST(FormatPass, SecondRunReproducesItsOutput) {
  std::string once = Format("begin\r\nx:=1;\r\nend.\r\n");
  EXPECT_EQ(Visible(Format(once)), Visible(once));
}

TEST(FormatPass, LineStarts) {
  const PassCase cases[] = {
      {"first line loses its blanks", "   x;\r\n   y;", "x;\r\n   y;"},
      // The first line's blanks are dropped, and nothing below indents from them.
      {"first line begins with a tab", "\tbegin\r\nx;\r\nend;", "begin\r\n  x;\r\nend;"},
      // A tab always counts 8 columns.
      {"tab and two blanks", "x;\r\n\t  y;", "x;\r\n          y;"},
      {"lone CR and lone LF start lines", "a;\rb;\nc;", "a;\r\nb;\r\nc;"},
      {"LF CR ends two lines", "a;\n\rb;", "a;\r\n\r\nb;"},
      {"empty line in a block keeps the indentation", "begin\r\n\r\nx;\r\nend.",
       "begin\r\n  \r\n  x;\r\nend."},
      {"a digit ends a word", "Label1;x1y", "Label1; x1y"},
  };
  for (const PassCase& c : cases) {
    VerifyFormat(c.source, c.expected, c.endMarks, PlainOptions(), c.name);
  }
}

// Sources whose output the next run changed: what the passes write must format to itself
// with the same options.
TEST(FormatPass, OutputFormatsToItself) {
  FormatOptions compact = PlainOptions();
  compact.keepCompact = true;
  struct StableCase {
    const char* name;
    FormatOptions options;
    std::string source;
    std::string expected;
    int endMarks = 0;
  } cases[] = {
      // A blank that a rule puts last is the last byte of the next run's source, which
      // writes no 0x1A behind it: none is written behind it here either.
      {"a comment over lines ends the text", PlainOptions(), "end;\r\n\r\n{\r\n}",
       "end;\r\n\r\n{\r\n} "},
      {"a comment over lines ends at the end-of-text byte", PlainOptions(), "x;\r\n{\r\n}\x1A",
       "x;\r\n{\r\n} "},
      {"a symbol that begins the last line ends the text", PlainOptions(), "x\r\n)", "x\r\n) "},
      {"an operator ends the text", PlainOptions(), "x\r\n=", "x\r\n= "},
      {"an assignment ends the text", PlainOptions(), "x\r\na:=", "x\r\na := "},
      {"the comment with -k gets no blank", compact, "end;\r\n{\r\n}", "end;\r\n{\r\n}", 1},
      // The first line's blanks are not written: the lines below do not indent from them.
      {"blanks before a block opened on the first line", PlainOptions(),
       "  const\r\n     a =1;\r\n", "const\r\n  a = 1;\r\n  ", 2},
      {"blanks before a block opened on the first line, -k", compact, "  const\r\n     a =1;\r\n",
       "const\r\n  a =1;\r\n  ", 2},
      // Unix text drops the blanks that end a line: they count for no column here either.
      {"blanks behind a case label's colon at the end of its line", PlainOptions(),
       "begin\r\ncase k of\r\na: \r\nbegin\r\nx;\r\nend;\r\nend;\r\nend.",
       "begin\r\n  case k of\r\n    a: \r\n      begin\r\n        x;\r\n      end;\r\n  "
       "end;\r\nend."},
      {"blanks before a condition continued on the next line", PlainOptions(),
       "\t  if a and\r\nb then x;", "if a and\r\n    b \r\nthen x;"},
  };
  for (const StableCase& c : cases) {
    testing::VerifyFormat(c.source, c.expected, c.endMarks, c.options, c.name);
  }
}

TEST(FormatPass, CommentOverSeveralLinesIsReindented) {
  std::string source = "begin\r\n{ one\r\n      two\r\n three }\r\nend.";
  std::string expected = "begin\r\n  { one\r\n  two\r\n  three }\r\nend.";
  VerifyFormat(source, expected, 0);
}

TEST(FormatPass, CommentColumn) {
  FormatOptions at20 = PlainOptions();
  at20.commentColumnSet = true;
  at20.commentColumn = 20;
  FormatOptions at5 = at20;
  at5.commentColumn = 5;
  FormatOptions at1 = at20;
  at1.commentColumn = 1;
  FormatOptions at0 = at20;
  at0.commentColumn = 0;

  struct ColumnCase {
    const char* name;
    FormatOptions options;
    std::string source;
    std::string expected;
  } cases[] = {
      {"after code", at20, "x := 1; {c}", "x := 1; " + std::string(19, ' ') + "{c}"},
      {"opening a line", at5, "x;\r\n{c}", "x;\r\n    {c}"},
      {"opening a line inside a block", at5, "begin\r\n{c}", "begin\r\n    {c}"},
      {"column 1", at1, "x;\r\n  {c}", "x;\r\n{c}"},
      {"column 0", at0, "x;\r\n  {c}", "x;\r\n{c}"},
      {"paren-star opening a line", at5, "x;\r\n(*c*)", "x;\r\n    (*c*)"},
      {"paren-star after code is not moved", at5, "x; (*c*)", "x; (*c*)"},
      {"a string is no comment", at5, "x;\r\n'{c}'", "x;\r\n'{c}'"},
      // Outside blocks the comment column is the line's indentation as the next run reads
      // it: a block opened behind the comment takes it.
      // The blanks before a comment behind IF are the comment column's, not the source's.
      {"a condition behind a comment after its IF", at5,
       "begin\r\nif {c} (a = b) and\r\n(c = d) then x;\r\nend.",
       "begin\r\n  if     {c} (a = b) and\r\n     (c = d) \r\n  then x;\r\nend."},
      {"a block opened behind a comment that opens a line", at5,
       "procedure p;\r\n{c} var h: word;\r\nbegin\r\nh := 1;\r\nend;",
       "procedure p;\r\n    {c} var h: word;\r\n    begin\r\n      h := 1;\r\n    end;"},
      {"a block opened behind a paren-star comment that opens a line", at5,
       "procedure p;\r\n(*c*) var h: word;\r\nbegin\r\nh := 1;\r\nend;",
       "procedure p;\r\n    (*c*) var h: word;\r\n    begin\r\n      h := 1;\r\n    end;"},
      // A brace glued to a caret may make the control character ^{: nothing comes between.
      {"a brace glued to a caret stays there", at5, "p: ^{x}T; {c}", "p: ^{x} T;     {c}"},
      // A line comment is moved where it opens a line, as a paren-star comment is.
      {"a line comment opening a line", at5, "x;\r\n// c", "x;\r\n    // c"},
      {"a line comment after code is not moved", at5, "x; // c", "x; // c"},
      {"a brace in a line comment opens nothing", at20, "x; // {c}", "x; // {c}"},
      {"// opening a line inside a comment is its text", at5, "{a\r\n// b}", "    {a\r\n// b}"},
  };
  for (const ColumnCase& c : cases) {
    VerifyFormat(c.source, c.expected, 0, c.options, c.name);
  }
}

// Comments of other dialects: a line comment in every dialect, whose quote opens no string and
// whose END closes nothing; comments that nest in fpc and objfpc, where the END after an inner
// comment is still comment text, and in Borland Pascal is code that closes the block.
TEST(FormatPass, CommentsOfOtherDialects) {
  const std::string source =
      "begin\r\nx:=1; // it's end\r\ny:=2;\r\n{ a { b } end }\r\nz:=&end;\r\n"
      "(* a (* b *) end *)\r\nw:=3;\r\nend.";
  const std::string nested =
      "begin\r\n  x := 1; // it's end\r\n  y := 2;\r\n  { a { b } end }\r\n  z := &end;\r\n"
      "  (* a (* b *) end *)\r\n  w := 3;\r\nend.";
  const std::string flat =
      "begin\r\n  x := 1; // it's end\r\n  y := 2;\r\n  { a { b } \r\nend }\r\nz := &end;\r\n"
      "(* a (* b *) end * )\r\nw := 3;\r\nend.";
  for (Dialect dialect :
       {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
    FormatOptions options = PlainOptions();
    options.dialect = dialect;
    const std::string& expected = CommentsNest(dialect) ? nested : flat;
    VerifyFormat(source, expected, 0, options, DialectName(dialect));
    // However the source is read: a read may end between any two characters of an opener.
    for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
      testing::ChunkedSource input(source, chunk);
      MemorySink output;
      ASSERT_EQ(RunPass(1, input, output, options, testing::EmptyDictionary()), 0);
      testing::ExpectEngineOutput(source, output.text(), expected, 0,
                                  std::string(DialectName(dialect)) + ", read " +
                                      std::to_string(chunk) + " bytes at a time");
    }
  }
}

// A name escaped with '&' keeps its spelling where the dialect has such names; Borland Pascal
// has none, and converts the word as it always did.
TEST(FormatPass, EscapedNamesKeepTheirSpelling) {
  const char source[] = "x:=&for+&Unit*For;";
  for (Dialect dialect : {Dialect::bp7, Dialect::objfpc, Dialect::delphi}) {
    FormatOptions options;
    options.dialect = dialect;
    testing::ExpectEngineOutput(
        source, FormatText(source, options, testing::BuiltinDictionary()),
        dialect == Dialect::bp7 ? "X := &For + &Unit * For;" : "X := &for + &Unit * For;", 0,
        DialectName(dialect));
  }
}

TEST(FormatPass, LongPiecesAreWrittenWhole) {
  std::string comment = "{" + std::string(1000, 'c') + "}";
  std::string word(600, 'w');
  std::string source = "begin\r\n" + comment + " " + word + ";\r\nend.";
  std::string expected = "begin\r\n  " + comment + " " + word + ";\r\nend.";
  VerifyFormat(source, expected, 0);

  // A piece larger than the writer's buffer, behind text not yet flushed and with
  // an indentation to go in front of it, and text flushed behind it.
  std::string lines;
  std::string indentedLines;
  for (int i = 0; i < 3000; ++i) {
    lines += "\r\nx := " + std::to_string(i) + ";";
    indentedLines += "\r\n  x := " + std::to_string(i) + ";";
  }
  std::string huge = "{" + std::string(testing::PassFlushSize() * 3 / 2, 'c') + "}";
  VerifyFormat("begin" + lines + "\r\n" + huge + lines + "\r\nend.",
               "begin" + indentedLines + "\r\n  " + huge + indentedLines + "\r\nend.", 0);
}

TEST(FormatPass, KeywordsInTheirDisplayForm) {
  FormatOptions options;
  const char source[] = "BEGIN writeln(bar3d) END.";
  testing::ExpectEngineOutput(source, FormatText(source, options, testing::BuiltinDictionary()),
                              "Begin WriteLn (Bar3D) End.", 0);
}

TEST(FormatPass, ReportsWriteAndReadFailures) {
  std::string text = "begin\r\nx := 1;\r\nend.";
  MemorySource source(text);
  testing::FailingSink failingSink;
  EXPECT_EQ(RunPass(1, source, failingSink, PlainOptions(), testing::EmptyDictionary()),
            kDiskWriteError);

  testing::FailingSource failingSource("begin\r\nx");
  MemorySink sink;
  EXPECT_EQ(RunPass(1, failingSource, sink, PlainOptions(), testing::EmptyDictionary()),
            kDiskReadError);
}

// The reader takes words, indentation and runs of text where they lie in its buffer, and
// only byte by byte where a block of the source ends; a block may end anywhere, in the
// middle of a line's leading blanks and tabs or of a keyword, and the output must not
// change.
TEST(FormatPass, TheSameBytesWhateverTheReadSize) {
  const std::string source =
      "PROGRAM p;\r\nBEGIN\r\n        IF a THEN\r\n\t\t  writeln('x  y'){ c }\r\n"
      "  \t  ELSE   implementation_detail_name_x := $0300001A;\r\n END.";
  const std::string expected =
      "Program p;\r\nBegin\r\n  If a Then\r\n    WriteLn ('x  y') { c }\r\n"
      "  Else   implementation_detail_name_x := $0300001A;\r\nEnd.";
  FormatOptions options;
  const KeywordDictionary& dictionary = testing::BuiltinDictionary();
  for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
    testing::ChunkedSource input(source, chunk);
    MemorySink output;
    ASSERT_EQ(RunPass(1, input, output, options, dictionary), 0);
    testing::ExpectEngineOutput(source, output.text(), expected, 0,
                                "read " + std::to_string(chunk) + " bytes at a time");
  }
}

// Blanks and digits, and the text of strings and comments, are taken as runs where they lie
// in the buffer, a line end with the next line's blanks and tabs at once; a block of the
// source may end anywhere in them, and the text may end in them. A digit that follows no
// letter or digit begins a number, after which a caret begins a control character (^e - 1),
// however the run is read.
TEST(FormatPass, RunsWhateverTheReadSize) {
  const std::string blanks260(260, ' ');
  const PassCase cases[] = {
      {"blanks and digits between tokens", "x   :=   12345  ;\r\ny := 10  20 ;",
       "x   :=   12345  ;\r\ny := 10  20 ;"},
      {"a number before a caret", "y := (5 ^e-1) + a5 5 ^e-1 - a5  ^e-1 + a55 ^e-1;",
       "y := (5 ^e - 1) + a5 5 ^e - 1 - a5  ^e-1 + a55 ^e-1;"},
      // Outside blocks a line keeps the indentation its blanks and tabs make.
      {"blanks and tabs that begin lines",
       "x;\r\n          \t  x;\r\n\n\t\ty;\n\r   z;\r\n\t \t w;\r   v;",
       "x;\r\n" + std::string(20, ' ') + "x;\r\n\r\n" + std::string(16, ' ') +
           "y;\r\n\r\n   z;\r\n" + std::string(18, ' ') + "w;\r\n   v;"},
      {"an indentation past 255 columns wraps",
       "x;\r\n" + blanks260 + "y;\r\n" + std::string(33, '\t') + "z;",
       "x;\r\n    y;\r\n        z;"},
      {"the text ends in digits", "x := 12", "x := 12"},
      {"the text ends in blanks", "x := 1  ", "x := 1  "},
      {"end-of-text after a run", "x := 1 \x1Ay", "x := 1 "},
      {"end-of-text in a number",
       "x := 12\x1A"
       "34",
       "x := 12"},
      {"the text ends in leading blanks", "x;\r\n   ", "x;\r\n   ", 2},
      {"end-of-text in leading blanks", "x;\r\n  \x1Ay;", "x;\r\n  ", 2},
      {"strings and comments", "x := 'a string'+'it''s';{ a comment }(* one * more *)y;",
       "x := 'a string' + 'it''s'; { a comment } (* one * more *) y;"},
      // A long run is scanned 16 bytes at a time: stops in either half and further on.
      {"longer strings and comments",
       "x:='0123456789abcdefghij''k';{ 123456789 * 123456789abcdef } (* 1234567*)y;",
       "x := '0123456789abcdefghij''k'; { 123456789 * 123456789abcdef } (* 1234567*) y;"},
      {"a comment over lines", "begin\r\n{ one\r\n      two }\r\nend.",
       "begin\r\n  { one\r\n  two }\r\nend."},
      {"the text ends in a comment", "x; { open", "x; { open"},
      {"end-of-text in a comment", "x; { open\x1A }", "x; { open"},
  };
  const FormatOptions options = PlainOptions();
  for (const PassCase& c : cases) {
    VerifyFormat(c.source, c.expected, c.endMarks, options, c.name);
    for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
      testing::ChunkedSource input(c.source, chunk);
      MemorySink output;
      ASSERT_EQ(RunPass(1, input, output, options, testing::EmptyDictionary()), 0);
      testing::ExpectEngineOutput(
          c.source, output.text(), c.expected, c.endMarks,
          std::string(c.name) + ", read " + std::to_string(chunk) + " bytes at a time");
    }
  }
}

}  // namespace
}  // namespace kempt
