// Indentation by the block stack, and the words that open, close and pop blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/engine.h"
#include "support/expect_output.h"
#include "support/test_text.h"
#include "support/token_listing.h"

namespace kempt {
namespace {

using testing::Crlf;
using testing::ExpectEngineOutput;
using testing::Format;
using testing::LineColumns;
using testing::PlainOptions;
using testing::VerifyFormat;

// A whole source and what all passes write for it; the output must keep its program.
struct ProgramCase {
  const char* name;
  std::string source;    // "\n" line ends, written as CR LF
  std::string expected;  // "\n" line ends, written as CR LF
  bool keepCompact = false;
  int endMarks = 0;  // the end-of-text bytes written after `expected`
  bool structureBlocks = true;
};

void ExpectKeepsProgram(const ProgramCase& c) {
  FormatOptions options = PlainOptions();
  options.keepCompact = c.keepCompact;
  options.structureBlocks = c.structureBlocks;
  std::string source = testing::Crlf(c.source);
  std::string output = Format(source, options);
  ExpectEngineOutput(source, output, testing::Crlf(c.expected), c.endMarks, c.name);
  testing::MeaningResult meaning = testing::CompareMeaning(
      source, testing::WithoutTrailingEndOfFileMarks(output), testing::TokenRules{});
  EXPECT_EQ(meaning.verdict, testing::MeaningVerdict::Same) << c.name << ": " << meaning.detail;
}

// Source lines without leading blanks, joined by CR LF; the output columns of its lines.
std::vector<int> Columns(const std::vector<std::string>& lines,
                         const FormatOptions& options = PlainOptions()) {
  std::string source;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) source += "\r\n";
    source += lines[i];
  }
  return LineColumns(Format(source, options));
}

TEST(BlockStack, CompoundStatementConditionsAndLoops) {
  EXPECT_EQ(Columns({"begin", "if x > 0 then", "begin", "x := x - 1;", "end", "else", "x := 0;",
                     "repeat", "x := x + 1", "until x = 10;", "end."}),
            (std::vector<int>{0, 2, 2, 4, 2, 2, 4, 2, 4, 2, 0}));
}

TEST(BlockStack, RecordWithVariantPart) {
  std::vector<std::string> lines = {"type",
                                    "TShape = record",
                                    "Name: string;",
                                    "case Kind: Byte of",
                                    "0: (Radius: Real);",
                                    "1: (Width, Height: Real);",
                                    "end;"};
  EXPECT_EQ(Columns(lines), (std::vector<int>{0, 2, 13, 13, 26, 15, 11}));

  FormatOptions compact = PlainOptions();
  compact.keepCompact = true;
  EXPECT_EQ(Columns(lines, compact), (std::vector<int>{0, 2, 4, 4, 6, 6, 2}));
}

TEST(BlockStack, CaseWithCompoundBranchAndElse) {
  EXPECT_EQ(Columns({"begin", "case k of", "1: x := 1;", "2: begin", "y;", "end;", "else", "z",
                     "end;", "end."}),
            (std::vector<int>{0, 2, 4, 4, 6, 4, 4, 6, 2, 0}));
}

TEST(BlockStack, WholeOutputOfASmallProgram) {
  std::string source = Crlf(
      "program P;\n"
      "var\n"
      "x: Integer;\n"
      "procedure Q;\n"
      "begin\n"
      "while x < 10 do\n"
      "x := x + 1;\n"
      "end;\n"
      "begin\n"
      "Q;\n"
      "end.");
  std::string expected = Crlf(
      "program P;\n"
      "var\n"
      "  x: Integer;\n"
      "procedure Q;\n"
      "begin\n"
      "  while x < 10 do\n"
      "    x := x + 1;\n"
      "end;\n"
      "begin\n"
      "  Q;\n"
      "end.");
  VerifyFormat(source, expected, 0);
}

struct ColumnsCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<int> columns;
};

TEST(BlockStack, EdgeCases) {
  const ColumnsCase cases[] = {
      // The condition's second line aligns under its first character; THEN then closes an
      // entry opened on an earlier line and moves to a line of its own.
      {"two-line condition",
       {"begin", "if (a > b) and", "(c < d) then", "x := 1;", "end."},
       {0, 2, 5, 2, 4, 0}},
      {"while on one line",
       {"begin", "while i < 10 do", "i := i + 1;", "x;", "end."},
       {0, 2, 4, 2, 0}},
      // A BEGIN closes whatever is on top, the outer BEGIN included.
      {"begin inside begin", {"begin", "begin", "y := 2;", "end;", "end;"}, {0, 0, 2, 0, 0}},
      {"procedure ends a var section", {"var", "x: Integer;", "procedure P;"}, {0, 2, 0}},
      // After '=' PROCEDURE starts a procedural type; VAR inside parentheses is no section.
      {"procedural type",
       {"type", "TProc = procedure(var a: Integer);", "TOther = Integer;"},
       {0, 2, 2}},
      {"block on one line", {"begin x := 1 end;", "y;"}, {0, 0}},
      // END moves to its own line, leaving the blank in front of it on the line before.
      {"end after a statement", {"begin", "x := 1; end;"}, {0, 2, 0}},
      {"end with an empty stack", {"x;", "  end;", "   y;"}, {0, 2, 3}},
      {"else with nothing to pop", {"x;", "else", "y;"}, {0, 0, 2}},
      // A parameter list closed on a line of its own lowers the count, so VAR opens again.
      {"closing parenthesis first on its line",
       {"procedure P(a: Integer;", "b: Integer", ");", "var", "x: Integer;"},
       {0, 0, 0, 0, 2}},
      {"uses clause ends at its semicolon", {"uses", "Dos,", "Crt;", "x;"}, {0, 2, 2, 0}},
      {"object", {"type", "T = object", "x: Integer;", "end;"}, {0, 2, 8, 6}},
      {"keywords in any case", {"BEGIN", "Begin", "x;", "END;", "eNd;"}, {0, 0, 2, 0, 0}},
  };
  for (const ColumnsCase& c : cases) {
    EXPECT_EQ(Columns(c.lines), c.columns) << c.name;
  }
}

TEST(BlockStack, ClosingWordMovesToANewLine) {
  VerifyFormat("begin\r\nx := 1; end;", "begin\r\n  x := 1; \r\nend;", 0);
  VerifyFormat("begin\r\nif a and\r\nb then x;", "begin\r\n  if a and\r\n     b \r\n  then x;", 0);
}

// Sources whose output the next run indented otherwise: each output must format to
// itself. Columns computed on a line must be those of the line as written, where the next
// run reads them.
TEST(BlockStack, IndentationFormatsToItself) {
  struct StableCase {
    const char* name;
    std::string source;    // "\n" line ends, written as CR LF
    std::string expected;  // "\n" line ends, written as CR LF
    int endMarks = 0;
  } cases[] = {
      // The blank that goes in front of the '(' counts in the branch's column.
      {"a case branch that opens a parenthesis",
       "type\n  T = record\n    case boolean of\n    false:(\n    a:word;\n    b:word);\n  end;",
       "type\n  T = record\n        case boolean of\n          false: (\n"
       "                   a: word;\n          b: word);\n      end;"},
      {"a case branch that opens a comment", "begin\ncase v of\n1:(*c*)x(a,\nb);\nend;\nend.",
       "begin\n  case v of\n    1: (*c*) x (a,\n         b);\n  end;\nend."},
      // The ELSE moves to a line of its own, and the IF behind it with it.
      {"a condition continued after an else that moves",
       "begin\n  if a then\n    c := 1 else if d and\n    f then c := 2;\nend.",
       "begin\n  if a then\n    c := 1 \n  else if d and\n          f \n  then c := 2;\nend."},
      {"a condition continued after an until that moves",
       "begin\n  repeat\n    y; until a or\n  b;\nend.",
       "begin\n  repeat\n    y; \n  until a or\n        b;\nend."},
      // No ':' in assembler code is a case label (@@1:, es:[di]).
      {"assembler code in a case branch",
       "procedure x;\nbegin\n case v of\n  1: begin end;\n  else for k := 0 to 3 do\n"
       "   begin\n    asm\n      mov bl, 0\n @@1:\n      inc di\n      cmp es:[di], bh\n"
       "      jnz @@2\n @@2:\n      loop @@1\n    end;\n   end;\n end;\nend;",
       "procedure x;\nbegin\n  case v of\n    1: begin end;\n    else for k := 0 to 3 do\n"
       "    begin\n      asm\n        mov bl, 0\n        @@1:\n        inc di\n"
       "        cmp es: [di], bh\n        jnz @@2\n        @@2:\n        loop @@1\n"
       "      end;\n    end;\n  end;\nend;"},
  };
  for (const StableCase& c : cases) {
    testing::VerifyFormat(Crlf(c.source), Crlf(c.expected), c.endMarks, PlainOptions(), c.name);
  }
}

TEST(BlockStack, StructuringOffOnlyConvertsCase) {
  FormatOptions options;  // keyword conversion on
  options.structureBlocks = false;
  options.indentStep = 0;
  std::string source = "begin\r\n   if x then\r\n y := 1;\r\n     end.";
  std::string expected = "Begin\r\n   If X Then\r\n Y := 1;\r\n     End.";
  ExpectEngineOutput(source, FormatText(source, options, testing::BuiltinDictionary()), expected,
                     0);
}

TEST(BlockStack, IndentStepAndLineLengthCap) {
  FormatOptions options = PlainOptions();
  options.indentStep = 10;
  options.lineLength = 60;  // no line is long enough to be wrapped
  EXPECT_EQ(Columns({"repeat", "repeat", "repeat", "repeat", "x", "until a;"}, options),
            (std::vector<int>{0, 10, 20, 30, 30, 30}));
}

TEST(BlockStack, DeepNestingNeverLosesText) {
  // 300 nested blocks: pushes beyond the stack's 255 entries are ignored.
  std::string source;
  for (int i = 0; i < 300; ++i) source += "repeat\r\n";
  for (int i = 0; i < 300; ++i) source += "until x;\r\n";
  FormatOptions options = PlainOptions();
  options.indentStep = 0;
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "repeat\r\n";
  for (int i = 0; i < 300; ++i) expected += "until x;\r\n";
  VerifyFormat(source, expected, 2, options);
}

// Words that only look like keywords.
TEST(BlockStack, WordGluedToADigitIsTheTailOfAnIdentifier) {
  std::string source = Crlf(
      "const\n"
      "CO80Type = 3;\n"
      "Rec1End = 4;\n"
      "x1do = 5;\n"
      "y = 6;");
  std::string expected = Crlf(
      "const\n"
      "  CO80Type = 3;\n"
      "  Rec1End = 4;\n"
      "  x1do = 5;\n"
      "  y = 6;");
  VerifyFormat(source, expected, 0);

  // Its case is still converted: the tail "type" is a known word.
  FormatOptions converting;
  ExpectEngineOutput("co80type", FormatText("co80type", converting, testing::BuiltinDictionary()),
                     "co80Type", 1);
}

TEST(BlockStack, AReservedWordWithADigitIsAName) {
  // "Label1" and "Do2" are names, as the compiler reads them: they open nothing.
  EXPECT_EQ(Columns({"begin", "label1 x", "y;", "z;"}), (std::vector<int>{0, 2, 2, 2}));
  EXPECT_EQ(Columns({"begin", "if a then", "x := Do2;", "y := 1;"}),
            (std::vector<int>{0, 2, 4, 2}));
}

TEST(BlockStack, AssemblerCodeTouchesNoBlocks) {
  // Inside ASM only its END counts; words after '@' are labels.
  std::string source = Crlf(
      "begin\n"
      "asm\n"
      "mov var2,ax\n"
      "mov dx,var3\n"
      "jmp @end\n"
      "@end:\n"
      "cmp ax,@@Else\n"
      "end;\n"
      "x := 1;\n"
      "end.");
  std::string expected = Crlf(
      "begin\n"
      "  asm\n"
      "    mov var2, ax\n"
      "    mov dx, var3\n"
      "    jmp @end\n"
      "    @end:\n"
      "    cmp ax, @@Else\n"
      "  end;\n"
      "  x := 1;\n"
      "end.");
  VerifyFormat(source, expected, 0);
}

TEST(BlockStack, InsideAssemblerAWordFollowedByADigitIsAnIdentifier) {
  // End1 and TR.End2 are names of the assembler code, not its END.
  std::string source = Crlf(
      "begin\n"
      "asm\n"
      "mov ax,End1\n"
      "mov TR.End2,ax\n"
      "end;\n"
      "end.");
  std::string expected = Crlf(
      "begin\n"
      "  asm\n"
      "    mov ax, End1\n"
      "    mov TR. End2, ax\n"
      "  end;\n"
      "end.");
  VerifyFormat(source, expected, 0);
}

// Inside assembler code a line end ends a statement: an END after an instruction closes the
// block where it stands, and only an END that begins its line goes to the block's
// indentation.
TEST(BlockStack, AssemblerEndStaysOnItsLine) {
  const ProgramCase cases[] = {
      {"after an instruction", "begin\nasm\nmov ax,1 end;\nend.",
       "begin\n  asm\n    mov ax, 1 end;\nend."},
      {"after a comment", "begin\nasm\nmov ax,1 {one} end;\nend.",
       "begin\n  asm\n    mov ax, 1 {one} end;\nend."},
      {"after a label and its pop", "begin\ncase k of\n1: asm\n@@x: nop end;\nend;\nend.",
       "begin\n  case k of\n    1: asm\n      @@x: nop end;\n  end;\nend."},
      {"keeping the source compact", "begin\nasm\nmov ax,1 end;\nend.",
       "begin\n  asm\n    mov ax,1 end;\nend.", true},
      {"the listing of the reserved words",
       "Absolute, And, Array, Asm, Assembler, Begin, Case,\nDestructor, Div, Do, Else, End, "
       "Exports, For",
       "Absolute, And, Array, Asm, Assembler, Begin, Case,\n  Destructor, Div, Do, Else, End, "
       "Exports, For",
       false, 1},
      {"an END that begins its line", "begin\nasm\nmov ax,1\n      end;\nend.",
       "begin\n  asm\n    mov ax, 1\n  end;\nend."},
      {"a block on one line", "begin\nasm mov ax,1 end;\nx;\nend.",
       "begin\n  asm mov ax, 1 end;\n  x;\nend."},
  };
  for (const ProgramCase& c : cases) ExpectKeepsProgram(c);
}

// An assembler block opens where the compiler reads the word ASM: a character code or a
// control character ends where a word glued to it begins, a number does not.
TEST(BlockStack, AssemblerCodeOpensAtTheWordAsm) {
  const ProgramCase cases[] = {
      {"opened after a character code", "begin\nx := #13asm\nmov ax,1 end;\nend.",
       "begin\n  x := #13asm\n    mov ax, 1 end;\nend."},
      {"opened after a control character", "begin\nx := ^1asm\nmov ax,1 end;\nend.",
       "begin\n  x := ^1asm\n    mov ax, 1 end;\nend."},
      {"a number's letters open nothing", "begin\nx := ^12asm\nmov ax,1 end;\nend.",
       "begin\n  x := ^12asm\n  mov ax, 1 \nend;\nend."},
      // The name Asm1 opens no assembler code, where a caret would be an ordinary character.
      // Without blocks too: there a quote after a caret opens a string.
      {"without blocks", "begin\nasm\nmov al, ^'; x,y'\nend;\nc:=^';s:='a,b';\nend.",
       "begin\nasm\nmov al, ^'; x,y'\nend;\nc := ^'; s := 'a,b';\nend.", false, 0, false},
      {"without blocks, not after a number", "begin\nx := 1asm;\nc:=^';s:='a,b';\nend.",
       "begin\nx := 1asm;\nc := ^'; s := 'a,b';\nend.", false, 0, false},
      {"a word followed by a digit opens nothing", "begin\nx := asm1;\nc := ^'; s := 'a,b';\nend.",
       "begin\n  x := asm1;\n  c := ^'; s := 'a,b';\nend."},
  };
  for (const ProgramCase& c : cases) ExpectKeepsProgram(c);
}

// "$" and the hexadecimal digits and letters glued to it are one number ($FF, and a malformed
// $end): its letters are no keyword, nothing moves them and they open no block.
TEST(BlockStack, WordGluedAfterADollarIsTheTailOfANumber) {
  const ProgramCase cases[] = {
      {"end", "begin\nif x then\nx:=$end;\nend.", "begin\n  if x then\n    x := $end;\nend."},
      {"begin", "begin\nif a then\nx:=$begin;\ny;\nend.",
       "begin\n  if a then\n    x := $begin;\n  y;\nend."},
      {"case", "begin\nx:=$Case;\ny;\nend.", "begin\n  x := $Case;\n  y;\nend."},
      {"else", "begin\nif a then x:=1\n+$else;\ny;\nend.",
       "begin\n  if a then x := 1\n    + $else;\n  y;\nend."},
      // A letter that is no hexadecimal digit leaves the '$' a symbol of its own.
      {"until", "begin\nrepeat\nx;\ny $until z;\nend.",
       "begin\n  repeat\n    x;\n    y $\n  until z;\nend."},
  };
  for (const ProgramCase& c : cases) ExpectKeepsProgram(c);
}

TEST(BlockStack, AtSignLabelOutsideAssembler) {
  EXPECT_EQ(Columns({"begin", "p := @end;", "x;", "end."}), (std::vector<int>{0, 2, 2, 0}));
}

}  // namespace
}  // namespace kempt
