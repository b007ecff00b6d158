// Indentation by the block stack, and the words that open, close and pop blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ascii_case.h"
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
      // The blank that goes between IF and a '(' glued to it counts in the condition's column.
      {"a continued condition glued to its word",
       "begin\n   if(a) or\n     ((b<>'') and\n      (c)) then\n    x:=1;\nend.",
       "begin\n  if (a) or\n     ( (b <> '') and\n     (c) ) \n  then\n    x := 1;\nend."},
      {"a continued loop condition glued to its word",
       "begin\n  while(a>b) or\n  c do x;\n  repeat until[a]<=s or\n  b;\nend.",
       "begin\n  while (a > b) or\n        c \n  do x;\n  repeat until [a] <= s or\n"
       "               b;\nend."},
      // The blank that goes in front of a '(', '[' or operator glued to IF, WHILE or UNTIL
      // counts in the condition's column.
      {"a condition glued to its word",
       "begin\nif(a or\nb) then x;\nrepeat until-a>0 or\nb;\nwhile[a]<=s or\nb do;\nend.",
       "begin\n  if (a or\n     b) \n  then x;\n  repeat until - a > 0 or\n               b;\n"
       "  while [a] <= s or\n        b \n  do;\nend."},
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

// The block rules of the dialects after Borland Pascal, each row in every dialect that
// reserves its words: END under its opener, the words that divide a block at the opener's
// indentation, the parts one step in.
struct DialectCase {
  const char* name;
  std::vector<Dialect> dialects;
  std::string source;    // "\n" line ends, written as CR LF
  std::string expected;  // "\n" line ends, written as CR LF
  int endMarks = 0;
};

const std::vector<Dialect> kClassDialects = {Dialect::objfpc, Dialect::delphi};
const std::vector<Dialect> kUnitDialects = {Dialect::fpc, Dialect::objfpc, Dialect::delphi};
const std::vector<Dialect> kFreePascalDialects = {Dialect::tp, Dialect::fpc, Dialect::objfpc,
                                                  Dialect::delphi};

void VerifyInDialects(const DialectCase& c) {
  for (Dialect dialect : c.dialects) {
    FormatOptions options = PlainOptions();
    options.dialect = dialect;
    VerifyFormat(Crlf(c.source), Crlf(c.expected), c.endMarks, options,
                 std::string(c.name) + " in " + std::string(DialectName(dialect)));
  }
}

TEST(DialectBlocks, TryExceptAndFinally) {
  const DialectCase cases[] = {
      {"try except with a handler", kClassDialects,
       "begin\nx := 1;\ntry\ny := 2;\nexcept\non E: Exception do\nz := 0;\nend;\nw := 3;\nend.",
       "begin\n  x := 1;\n  try\n    y := 2;\n  except\n    on E: Exception do\n      z := 0;\n"
       "  end;\n  w := 3;\nend."},
      // Each END closes its own TRY; a BEGIN inside a TRY opens a block above it.
      {"nested try and a begin inside", kClassDialects,
       "begin\ntry\ntry\nx := 1\nfinally\ny\nend\nfinally\nbegin\nz;\nend;\nend;\nw;\nend.",
       "begin\n  try\n    try\n      x := 1\n    finally\n      y\n    end\n  finally\n"
       "    begin\n      z;\n    end;\n  end;\n  w;\nend."},
      // No ';' in front of EXCEPT or ELSE: the open statement ends there all the same. The
      // handlers' ELSE stands at their ON lines.
      {"statements without a semicolon", kClassDialects,
       "begin\ntry\nif a then b\nexcept\non E: EFoo do\nx\nelse\ny;\nend;\nend.",
       "begin\n  try\n    if a then b\n  except\n    on E: EFoo do\n      x\n    else\n"
       "      y;\n  end;\nend."},
      {"try as a branch", kClassDialects,
       "begin\nif a then\ntry\nx;\nexcept\nraise;\nend\nelse\ny;\nend.",
       "begin\n  if a then\n    try\n      x;\n    except\n      raise;\n    end\n  else\n"
       "    y;\nend."},
      {"try in a case branch", kClassDialects,
       "begin\ncase k of\n1: try\nx;\nfinally\ny;\nend;\n2: z;\nend;\nend.",
       "begin\n  case k of\n    1: try\n      x;\n    finally\n      y;\n    end;\n    2: z;\n"
       "  end;\nend."},
      {"try on one line", kClassDialects, "begin\nwhile a do try x; finally y; end;\nz;\nend.",
       "begin\n  while a do try x; finally y; end;\n  z;\nend."},
      {"flush right input", kClassDialects,
       "begin\n        try\n      x;\n    finally\n  y;\nend;\nend.",
       "begin\n  try\n    x;\n  finally\n    y;\n  end;\nend."},
  };
  for (const DialectCase& c : cases) VerifyInDialects(c);
}

TEST(DialectBlocks, ClassTypes) {
  const DialectCase cases[] = {
      {"visibility sections and members", kClassDialects,
       "type\nTFoo = class(TBar)\nprivate\nFX: Integer;\nprocedure SetX(AValue: Integer);\n"
       "public\nproperty X: Integer read FX write SetX;\nend;\nTNotify = procedure of object;\n"
       "TNext = Integer;",
       "type\n  TFoo = class (TBar)\n  private\n    FX: Integer;\n"
       "    procedure SetX (AValue: Integer);\n  public\n"
       "    property X: Integer read FX write SetX;\n  end;\n  TNotify = procedure of object;\n"
       "  TNext = Integer;"},
      // A ';' before the first line break: a forward declaration, a class reference, a
      // class without a body.
      {"classes without a body", kClassDialects,
       "type\nE = class(Exception);\nTFwd = class;\nTRef = class of TFoo;\nTNext = Integer;",
       "type\n  E = class (Exception);\n  TFwd = class;\n  TRef = class of TFoo;\n"
       "  TNext = Integer;"},
      // A forward declaration broken over two lines, as the wrap may leave it, is one all
      // the same; a class's first member may be a field.
      {"a forward declaration on two lines", kClassDialects,
       "type\nTFwd = objcprotocol external name\n'NSFoo';\nTFoo = class\nFX: Integer;\nend;\n"
       "TBar = class(TFoo)\nprocedure Go;\nend;\nTNext = Integer;",
       "type\n  TFwd = objcprotocol external name\n    'NSFoo';\n  TFoo = class\n    FX: Integer;\n"
       "  end;\n  TBar = class (TFoo)\n    procedure Go;\n  end;\n  TNext = Integer;"},
      {"a class on one line", kClassDialects, "type\nTFoo = class(TBar) end;\nTNext = Integer;",
       "type\n  TFoo = class (TBar) end;\n  TNext = Integer;"},
      // Sections inside a class, member prefixes, and the END that closes them with it.
      {"nested sections and member prefixes", kClassDialects,
       "type\nTFoo = class\nstrict private\ntype\nTInner = Integer;\nconst\nC = 1;\nvar\n"
       "FData: TInner;\nclass var FCount: Integer;\nclass function Make: TFoo;\n"
       "constructor Create;\npublished\nproperty X: Integer read FX;\nautomated\n"
       "procedure Go;\nprotected\nvar\nFY: Integer;\nend;\nTNext = Integer;",
       "type\n  TFoo = class\n  strict private\n    type\n      TInner = Integer;\n    const\n"
       "      C = 1;\n    var\n      FData: TInner;\n    class var FCount: Integer;\n"
       "    class function Make: TFoo;\n    constructor Create;\n  published\n"
       "    property X: Integer read FX;\n  automated\n    procedure Go;\n  protected\n"
       "    var\n      FY: Integer;\n  end;\n  TNext = Integer;"},
      {"a section right after the class word", kClassDialects,
       "type\nTFoo = class\nvar\nFData: Integer;\nend;\nTNext = Integer;",
       "type\n  TFoo = class\n    var\n      FData: Integer;\n  end;\n  TNext = Integer;"},
      // A property or a method ends a section inside the class, as in a unit.
      {"a property after a section", kClassDialects,
       "type\nTFoo = class\nconst\nC = 1;\nproperty Data: Integer read FData;\nvar\nFX: Integer;\n"
       "destructor Destroy; override;\nend;",
       "type\n  TFoo = class\n    const\n      C = 1;\n    property Data: Integer read FData;\n"
       "    var\n      FX: Integer;\n    destructor Destroy; override;\n  end;"},
      {"interfaces", kClassDialects,
       "type\nIFoo = interface(IUnknown)\n['{00000000-0000-0000-0000-000000000000}']\n"
       "procedure Go;\nend;\nIDisp = dispinterface\nprocedure Go;\nend;\nIFwd = interface;\n"
       "TObjC = objcclass external (NSObject)\nprocedure go; message 'go';\nend;\n"
       "TNext = Integer;",
       "type\n  IFoo = interface (IUnknown)\n    ['{00000000-0000-0000-0000-000000000000}']\n"
       "    procedure Go;\n  end;\n  IDisp = dispinterface\n    procedure Go;\n  end;\n"
       "  IFwd = interface;\n  TObjC = objcclass external (NSObject)\n"
       "    procedure go; message 'go';\n  end;\n  TNext = Integer;"},
      // A record helper is a record, laid out as records are.
      {"helpers and a packed class", kClassDialects,
       "type\nTH = class helper for TObject\nprocedure Go;\nend;\nTR = record helper for TRec\n"
       "procedure Go;\nend;\nTI = type helper for Integer\nfunction Twice: Integer;\nend;\n"
       "TP = packed class\nX: Integer;\nend;",
       "type\n  TH = class helper for TObject\n    procedure Go;\n  end;\n"
       "  TR = record helper for TRec\n         procedure Go;\n       end;\n"
       "  TI = type helper for Integer\n    function Twice: Integer;\n  end;\n"
       "  TP = packed class\n    X: Integer;\n  end;"},
      {"a class method's body", kClassDialects,
       "var\nV: Integer;\nclass procedure TFoo.Go;\nbegin\nend;",
       "var\n  V: Integer;\nclass procedure TFoo. Go;\nbegin\nend;"},
      // Both branches of a conditional open a class; what is left open ends at the next
      // part of the unit.
      {"a class opened in two branches", kClassDialects,
       "unit u;\ninterface\ntype\n{$ifdef X}\nTFoo = class(TA)\n{$else}\nTFoo = class(TB)\n"
       "{$endif}\nprocedure Go;\nend;\nTNext = Integer;\nimplementation\nend.",
       "unit u;\ninterface\ntype\n  {$ifdef X}\n  TFoo = class (TA)\n    {$else}\n"
       "    TFoo = class (TB)\n      {$endif}\n      procedure Go;\n    end;\n    TNext = "
       "Integer;\n"
       "implementation\nend."},
      // The BP7 object keeps its layout: members under the word, visibility words too.
      {"an object", kClassDialects, "type\nT = object\nprivate\nx: Integer;\nend;",
       "type\n  T = object\n        private\n        x: Integer;\n      end;"},
  };
  for (const DialectCase& c : cases) VerifyInDialects(c);
}

TEST(DialectBlocks, UnitSectionsAndDeclarations) {
  const DialectCase cases[] = {
      {"initialization and finalization", kUnitDialects,
       "unit u;\ninterface\nimplementation\nvar\nV: Integer;\ninitialization\nV := 1;\n"
       "finalization\nV := 0;\nend.",
       "unit u;\ninterface\nimplementation\nvar\n  V: Integer;\ninitialization\n  V := 1;\n"
       "finalization\n  V := 0;\nend."},
      {"finalization alone", kUnitDialects,
       "unit u;\ninterface\nimplementation\nfinalization\nV := 0;\nend.",
       "unit u;\ninterface\nimplementation\nfinalization\n  V := 0;\nend."},
      {"resourcestring and threadvar", kFreePascalDialects,
       "unit u;\ninterface\nresourcestring\nS = 'a';\nthreadvar\nT: Integer;\nimplementation\n"
       "end.",
       "unit u;\ninterface\nresourcestring\n  S = 'a';\nthreadvar\n  T: Integer;\nimplementation\n"
       "end."},
      // TYPE after '=' is a distinct type, and OBJECT after OF a method's type: no blocks.
      {"a distinct type", kFreePascalDialects,
       "type\nTMyInt = type Integer;\nTNext = Integer;\nvar\nX: TMyInt;",
       "type\n  TMyInt = type Integer;\n  TNext = Integer;\nvar\n  X: TMyInt;"},
      {"of object", kFreePascalDialects,
       "type\nTNotify = procedure(Sender: TObject) of object;\nTNext = Integer;\nvar\nX: TNotify;",
       "type\n  TNotify = procedure (Sender: TObject) of object;\n  TNext = Integer;\nvar\n"
       "  X: TNotify;"},
      {"of object across a line break", kFreePascalDialects,
       "type\nTNotify = procedure(Sender: TObject) of\nobject;\nTNext = Integer;",
       "type\n  TNotify = procedure (Sender: TObject) of\n  object;\n  TNext = Integer;"},
      {"an operator declaration",
       {Dialect::fpc, Dialect::objfpc},
       "var\nV: Integer;\noperator + (a, b: TVec) r: TVec;\nbegin\nend;",
       "var\n  V: Integer;\noperator + (a, b: TVec) r: TVec;\nbegin\nend;"},
      {"a constructor after a section", kUnitDialects,
       "var\nV: Integer;\nconstructor TFoo.Create;\nbegin\nend;",
       "var\n  V: Integer;\nconstructor TFoo. Create;\nbegin\nend;"},
  };
  for (const DialectCase& c : cases) VerifyInDialects(c);
}

// Where a dialect does not reserve them, the words are names as in Borland Pascal: BP7
// programs that use them keep their layout, and in BP7 their bytes.
TEST(DialectBlocks, TheWordsAreNamesWhereNotReserved) {
  const std::vector<Dialect> kNamesToo = {Dialect::bp7, Dialect::tp, Dialect::fpc};
  const DialectCase cases[] = {
      {"variables and routines named like the words", kNamesToo,
       "program p;\nVAR Try, Slash: BYTE;\nClass, On: Integer;\n"
       "function raise(x: Integer): Integer;\nbegin\nraise := x;\nend;\nprocedure except;\n"
       "begin\nend;\nbegin\nClass := 1;\nTry := 2;\nif Try = 2 then\nexcept;\nOn := 3\nend.",
       "program p;\nVAR Try, Slash: BYTE;\n  Class, On: Integer;\n"
       "function raise (x: Integer): Integer;\nbegin\n  raise := x;\nend;\nprocedure except;\n"
       "begin\nend;\nbegin\n  Class := 1;\n  Try := 2;\n  if Try = 2 then\n    except;\n"
       "  On := 3\nend."},
      {"the unit section words",
       {Dialect::bp7, Dialect::tp},
       "var\nx: Integer;\ninitialization, property, operator: Integer;\nbegin\n"
       "initialization := 1;\nend.",
       "var\n  x: Integer;\n  initialization, property, operator: Integer;\nbegin\n"
       "  initialization := 1;\nend."},
      // Outside a class the visibility words and ON are names in every dialect.
      {"context words as names",
       {Dialect::bp7, Dialect::objfpc, Dialect::delphi},
       "begin\npublic := private^;\nstrict := helper^ + on;\nend.",
       "begin\n  public := private^;\n  strict := helper^ + on;\nend."},
      {"a class type where the words are names",
       {Dialect::bp7, Dialect::tp, Dialect::fpc},
       "type\nTFoo = class(TBar)\nprivate\nFX: Integer;\nend;",
       "type\n  TFoo = class (TBar)\n  private\n  FX: Integer;\n  end;"},
  };
  for (const DialectCase& c : cases) VerifyInDialects(c);
}

// The dialect's words in the reserved words' case, as Borland Pascal's own (Begin), where
// the dialect reserves them or gives them their meaning; elsewhere they keep the source's
// spelling (on one line, where no block moves a word).
TEST(DialectBlocks, WordsInTheReservedWordsCase) {
  const std::string source =
      "begin try except finally raise class property initialization finalization operator "
      "resourcestring threadvar dispinterface specialize generic on helper strict protected "
      "published private end";
  struct CaseCase {
    Dialect dialect;
    std::string expected;
  } cases[] = {
      {Dialect::bp7,
       "Begin try except finally raise class property initialization finalization operator "
       "resourcestring threadvar dispinterface specialize generic on helper strict protected "
       "published Private End"},
      {Dialect::tp,
       "Begin try except finally raise class property initialization finalization operator "
       "ResourceString ThreadVar dispinterface Specialize Generic on helper strict protected "
       "published Private End"},
      {Dialect::fpc,
       "Begin try except finally raise class Property Initialization Finalization Operator "
       "ResourceString ThreadVar dispinterface Specialize Generic on helper strict protected "
       "published Private End"},
      {Dialect::objfpc,
       "Begin Try Except Finally Raise Class Property Initialization Finalization Operator "
       "ResourceString ThreadVar DispInterface Specialize Generic On Helper Strict Protected "
       "Published Private End"},
      {Dialect::delphi,
       "Begin Try Except Finally Raise Class Property Initialization Finalization operator "
       "ResourceString ThreadVar DispInterface specialize generic On Helper Strict Protected "
       "Published Private End"},
  };
  for (const CaseCase& c : cases) {
    FormatOptions options;
    options.dialect = c.dialect;
    ExpectEngineOutput(source, FormatText(source, options, testing::BuiltinDictionary()),
                       c.expected, 1, DialectName(c.dialect));
    // Upper case for the reserved words applies to them too.
    DictionaryOptions upper;
    upper.reservedCase = CaseMode::Upper;
    KeywordDictionary dictionary;
    BuildDictionary(dictionary, upper, [](const std::string&, std::uint16_t* error) {
      *error = 2;
      return std::unique_ptr<ByteSource>();
    });
    std::string expectedUpper = c.expected;
    for (std::size_t i = 0; i < expectedUpper.size();) {
      std::size_t end = expectedUpper.find(' ', i);
      if (end == std::string::npos) end = expectedUpper.size();
      if (expectedUpper[i] >= 'A' && expectedUpper[i] <= 'Z') {
        for (std::size_t k = i; k < end; ++k) expectedUpper[k] = AsciiUpper(expectedUpper[k]);
      }
      i = end + 1;
    }
    ExpectEngineOutput(source, FormatText(source, options, dictionary), expectedUpper, 1,
                       std::string(DialectName(c.dialect)) + ", upper case");
  }
}

TEST(BlockStack, AtSignLabelOutsideAssembler) {
  EXPECT_EQ(Columns({"begin", "p := @end;", "x;", "end."}), (std::vector<int>{0, 2, 2, 0}));
}

}  // namespace
}  // namespace kempt
