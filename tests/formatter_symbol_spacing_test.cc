// Blanks around symbols, and the strings and comments in which nothing changes.
#include <gtest/gtest.h>

#include <string>

#include "platform/byte_stream.h"
#include "support/corpus.h"
#include "support/engine.h"
#include "support/expect_output.h"
#include "support/stream_doubles.h"
#include "support/token_listing.h"

namespace kempt {
namespace {

using testing::PlainOptions;
using testing::VerifyFormat;

struct SpacingCase {
  const char* source;
  const char* spaced;
};

// One statement per line. Each is formatted as a line of its own; the output of a text
// that ends with CR LF ends with two end-of-text bytes.
const SpacingCase kSpacingCases[] = {
    // Assignment and operators, the sign of an exponent.
    {"x:=a+b*c;", "x := a + b * c;"},
    {"if a<=b then a<>b;", "if a <= b then a <> b;"},
    {"y:=1.5e-3+1.5E+3;", "y := 1.5e-3 + 1.5E+3;"},
    {"z:=Size-1+Count-1;", "z := Size-1 + Count - 1;"},
    {"x:=-1;", "x := - 1;"},
    {"x:=1e+5;", "x := 1e+5;"},
    {"z:=e-x+E+1;", "z := e- x + E+1;"},  // after an e, a sign takes no blank in front
    {"-x", "- x"},
    {"a/b=c", "a / b = c"},
    {"x<>y;x>=y", "x <> y; x >= y"},
    {"x :=y;", "x := y;"},
    {"x:= y;", "x := y;"},
    {"x:=(a)", "x := (a)"},
    {"x\t+1", "x\t + 1"},  // a tab is not a blank
    // Brackets and parentheses.
    {"Foo(x,y);", "Foo (x, y);"},
    {"a[i]:=0;", "a [i] := 0;"},
    {"x:=a*(b-c)", "x := a * (b - c)"},
    {"(a)+(b)", "(a) + (b)"},
    {"f(x):y", "f (x): y"},   // no blank after ')' before ':'
    {"a[i]:b", "a [i] : b"},  // but after ']'
    {"a[1]:=b[2]^.c", "a [1] := b [2]^. c"},
    {"f(a)^.b", "f (a)^. b"},
    // Full stops, commas, semicolons, colons.
    {"x:=p^.next+a.b;", "x := p^. next + a. b;"},
    {"a.b.c", "a. b. c"},
    {"3.14", "3.14"},
    {"c:=s[1..2]+'a'..'z';", "c := s [1..2] + 'a'..'z';"},
    {"Write(x:5);", "Write (x: 5);"},
    {"x:T;y:  T;", "x: T; y:  T;"},  // the blanks after a ':' are kept as they are
    {"x:=  y;x :=y", "x :=  y; x := y"},
    {"a:(x)", "a: (x)"},  // the blank is the one in front of the parenthesis
    {"x;y,z;", "x; y, z;"},
    {"x, y", "x, y"},  // a blank that is there already is not doubled
    {"x; y", "x; y"},
    {";x", "; x"},
    {"x,\ty", "x, \ty"},
    {"x:=$FF+#13", "x := $FF + #13"},
    // Strings and comments are copied unchanged; the code after them is spaced.
    {"{comment}x;", "{comment} x;"},
    {"(*c*)x;", "(*c*) x;"},
    {"{a}{b}", "{a} {b}"},
    {"{a+b} x", "{a+b} x"},
    {"s:='it''s';", "s := 'it''s';"},
    {"s:='a+b,c'+t", "s := 'a+b,c' + t"},
    {"x\"ab+c\"+y", "x\"ab+c\" + y"},
    {"x:=1; (**) y:=2;", "x := 1; (**) y := 2;"},
    {"y (*****) x:=1", "y (*****) x := 1"},
    {"(*a}b*)x", "(*a}b*) x"},
    {"{a*)b}x", "{a*)b} x"},
    // The forms of other dialects, read in every dialect: an operator that assigns is spaced
    // like ":=", "**" like '*', and "<<", ">>" and "><" stay whole.
    {"x+=1;", "x += 1;"},
    {"x-=1;y*=2;z/=3;", "x -= 1; y *= 2; z /= 3;"},
    {"Size+=1;", "Size += 1;"},  // no sign of an exponent after the 'e'
    {"x += 1;", "x += 1;"},
    {"x+= y", "x += y"},
    {"x:=a**b;", "x := a ** b;"},
    {"x:=a ** b*c;", "x := a ** b * c;"},
    {"x:=a<<b>>c><d;", "x := a << b >> c >< d;"},
    {"x:=%0101+&17;", "x := %0101 + &17;"},
    {"x:=&end+&Type;", "x := &end + &Type;"},
    // A comment to the end of the line is copied as it stands, and spaced like a brace.
    {"x:=1;// it's {a+b,c", "x := 1; // it's {a+b,c"},
    {"x:=a//  b;c", "x := a//  b;c"},
    {"x:=a //b", "x := a //b"},
    {"{a}//b", "{a} //b"},
    {"x:=a/ /b", "x := a / / b"},
};

std::string Line(const char* text) {
  return std::string(text) + "\r\n";
}

TEST(SymbolSpacing, InsertsBlanksByTheHouseStyle) {
  for (const SpacingCase& c : kSpacingCases) {
    VerifyFormat(Line(c.source), Line(c.spaced), 2);
  }
}

// A symbol rule may read a character or two past its symbol before it writes anything; a
// read of the source may end between any two of them.
TEST(SymbolSpacing, TheSameBytesWhateverTheReadSize) {
  FormatOptions compact = PlainOptions();
  compact.keepCompact = true;
  for (const SpacingCase& c : kSpacingCases) {
    for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
      for (bool keepCompact : {false, true}) {
        testing::ChunkedSource input(Line(c.source), chunk);
        MemorySink output;
        ASSERT_EQ(RunPass(1, input, output, keepCompact ? compact : PlainOptions(),
                          testing::EmptyDictionary()),
                  0);
        testing::ExpectEngineOutput(Line(c.source), output.text(),
                                    Line(keepCompact ? c.source : c.spaced), 2,
                                    std::string(keepCompact ? "-k, " : "") + "read " +
                                        std::to_string(chunk) + " bytes at a time");
      }
    }
  }
}

TEST(SymbolSpacing, KeepCompactInsertsNothing) {
  FormatOptions options = PlainOptions();
  options.keepCompact = true;
  for (const SpacingCase& c : kSpacingCases) {
    VerifyFormat(Line(c.source), Line(c.source), 2, options);
  }
}

TEST(SymbolSpacing, NoBlankBetweenAControlCharacterAndItsBracket) {
  // ^[ is the Esc character, not a pointer followed by an index.
  const SpacingCase cases[] = {
      {"Esc=^[;", "Esc = ^[;"},
      {"s:=#27^[;", "s := #27^[;"},
      {"s:=^M^[;", "s := ^M^[;"},
      {"s:=$1B^[;", "s := $1B^[;"},
      {"s:=$FF^[;", "s := $FF^[;"},  // hexadecimal digits that are letters
      {"s:='a'^[;", "s := 'a'^[;"},
      // After an identifier, ')', ']' or '^' the caret is a pointer.
      {"x:=p^[i];", "x := p^ [i];"},
      {"x:=x1^[i];", "x := x1^ [i];"},
      {"x:=x1y^[i];", "x := x1y^ [i];"},  // the identifier spans two pieces
      {"x:=_a^[i];", "x := _a^ [i];"},
      {"x:=f(a)^[i];", "x := f (a)^ [i];"},
      {"x:=a[1]^[2];", "x := a [1]^ [2];"},
      {"x:=p^^[i];", "x := p^^ [i];"},
  };
  for (const SpacingCase& c : cases) {
    VerifyFormat(Line(c.source), Line(c.spaced), 2);
  }
}

struct CaretCase {
  const char* source;   // one or two lines, each ending in CR LF
  const char* spaced;   // with the default options (an open block indents the last line)
  const char* compact;  // with -k
};

// A '^' is a pointer after an identifier (nil too), ')', ']' or a pointer '^', found across
// blanks, comments and line ends; anywhere else it starts a control character ^X, whose two
// characters stay as they are and whose X is no symbol: it opens no string, comment or
// double-quoted text, joins no operator, and nothing comes between it and a part glued
// to it.
TEST(SymbolSpacing, ControlCharactersAreDecidedByTheTokenBefore) {
  FormatOptions compact;
  compact.keepCompact = true;
  const CaretCase cases[] = {
      // Control characters.
      {"case c of\r\n^[: x := 1;\r\n", "Case c Of\r\n  ^[: X := 1;\r\n  ",
       "Case c Of\r\n  ^[: X := 1;\r\n  "},
      {"if^[=c then x;\r\n", "If^[ = c Then X;\r\n", "If^[=c Then X;\r\n"},
      {"c := (* Esc *)^[;\r\n", "c := (* Esc *)^[;\r\n", "c := (* Esc *)^[;\r\n"},
      {"c := {Esc}\r\n^[;\r\n", "c := {Esc}\r\n^[;\r\n", "c := {Esc}\r\n^[;\r\n"},
      {"s := ^]^[;\r\n", "s := ^]^[;\r\n", "s := ^]^[;\r\n"},
      {"c := ^(;\r\n", "c := ^(;\r\n", "c := ^(;\r\n"},
      {"s := ^-^A;\r\n", "s := ^-^A;\r\n", "s := ^-^A;\r\n"},
      {"s := ^]'abc';\r\n", "s := ^]'abc';\r\n", "s := ^]'abc';\r\n"},
      {"s := ^,#13;\r\n", "s := ^,#13;\r\n", "s := ^,#13;\r\n"},
      {"if ^:=c then x;\r\n", "If ^: = c Then X;\r\n", "If ^:=c Then X;\r\n"},
      {"c:=^e+1;\r\n", "c := ^e + 1;\r\n", "c:=^e+1;\r\n"},  // no exponent
      {"c := ^'; s := 'a,b';\r\n", "c := ^'; s := 'a,b';\r\n", "c := ^'; s := 'a,b';\r\n"},
      {"c := ^{; s := '},x:=1';\r\n", "c := ^{; s := '},x:=1';\r\n", "c := ^{; s := '},x:=1';\r\n"},
      {"c := ^\"; s := '\"x,y';\r\n", "c := ^\"; s := '\"x,y';\r\n", "c := ^\"; s := '\"x,y';\r\n"},
      {"c := ^;; x:=1;\r\n", "c := ^;; X := 1;\r\n", "c := ^;; X:=1;\r\n"},
      {"s:=$FF^[;\r\n", "s := $FF^[;\r\n", "s:=$FF^[;\r\n"},  // $FF is a number
      {"s:=#$1B^[;\r\n", "s := #$1B^[;\r\n", "s:=#$1B^[;\r\n"},
      {"s:='a'^[;\r\n", "s := 'a'^[;\r\n", "s:='a'^[;\r\n"},
      {"s:=#13^m^J;\r\n", "s := #13^m^J;\r\n", "s:=#13^m^J;\r\n"},  // ^m as it is
      // A number is the token before, also when a blank or a comment parts it from the caret.
      {"c:=a 1 ^/;\r\n", "c := a 1 ^/;\r\n", "c:=a 1 ^/;\r\n"},
      {"c:=f(a)12{n}^[;\r\n", "c := f (a) 12{n} ^[;\r\n", "c:=f(a)12{n}^[;\r\n"},
      // Pointers.
      {"x:=p^[i];\r\n", "X := p^ [i];\r\n", "X:=p^[i];\r\n"},
      {"x:=f(a)^[i];\r\n", "X := f (a)^ [i];\r\n", "X:=f(a)^[i];\r\n"},
      // ".)" closes an index as ']' does.
      {"c:=a(.1.)^-;\r\n", "c := a (.1.)^ - ;\r\n", "c:=a(.1.)^-;\r\n"},
      {"x:=MASK ^[0];\r\n", "X := MASK ^ [0];\r\n", "X:=MASK ^[0];\r\n"},
      {"x:=MASK\t^[0];\r\n", "X := MASK\t^ [0];\r\n", "X:=MASK\t^[0];\r\n"},
      {"x:=MASK\r\n^[0];\r\n", "X := MASK\r\n^ [0];\r\n", "X:=MASK\r\n^[0];\r\n"},
      {"x:=MASK (*m*)^[0];\r\n", "X := MASK (*m*)^ [0];\r\n", "X:=MASK (*m*)^[0];\r\n"},
      {"x:=p^^[i];\r\n", "X := p^^ [i];\r\n", "X:=p^^[i];\r\n"},
      {"x:=nil^[i];\r\n", "X := Nil^ [i];\r\n", "X:=Nil^[i];\r\n"},
      {"x:=Label1^[i];\r\n", "X := Label1^ [i];\r\n", "X:=Label1^[i];\r\n"},
      {"x:=a1b^[i];\r\n", "X := a1b^ [i];\r\n", "X:=a1b^[i];\r\n"},
      // A character code and a control character end where an identifier glued to them begins.
      {"x:=#13a^[i];\r\n", "X := #13a^ [i];\r\n", "X:=#13a^[i];\r\n"},
      {"x:=^1a^[i];\r\n", "X := ^1a^ [i];\r\n", "X:=^1a^[i];\r\n"},
      // A letter that begins a longer word makes a pointer type, whose name is a word.
      {"type P=^integer;\r\n", "Type P = ^Integer;\r\n  ", "Type P=^Integer;\r\n  "},
      // So does a blank, a tab or a brace after the ':' or '=' of a declaration.
      {"var p: ^{$ifdef a}T{$endif};\r\n", "Var p: ^{$ifdef a} T{$endif} ;\r\n  ",
       "Var p: ^{$ifdef a}T{$endif};\r\n  "},
  };
  for (const CaretCase& c : cases) {
    std::string spaced = testing::Formatted(c.source);
    testing::ExpectEngineOutput(c.source, spaced, c.spaced, 2, std::string("default: ") + c.source);
    testing::ExpectEngineOutput(c.source, testing::Formatted(c.source, compact), c.compact, 2,
                                std::string("-k: ") + c.source);
    testing::MeaningResult meaning = testing::CompareMeaning(
        c.source, testing::WithoutTrailingEndOfFileMarks(spaced), testing::TokenRules{});
    EXPECT_EQ(meaning.verdict, testing::MeaningVerdict::Same) << c.source << meaning.detail;
  }
}

// Forms the compiler reads otherwise than a first reading of the caret would; each output
// keeps the program, whichever way the compiler takes a caret the rules cannot decide
// (a type or an expression after '=' and OF), and formats to itself.
TEST(SymbolSpacing, TheCompilersReadingOfACaretIsKept) {
  FormatOptions compact;
  compact.keepCompact = true;
  const CaretCase cases[] = {
      // In a type "^(*" is a pointer and a comment; a constant ^( never has a '*' after it.
      {"var p: ^(*far*)TRec;\r\n", "Var p: ^(*far*) TRec;\r\n  ", "Var p: ^(*far*)TRec;\r\n  "},
      {"type P = ^(*$IFNDEF X*)Integer(*$ENDIF*);\r\n",
       "Type P = ^(*$IFNDEF X*) Integer (*$ENDIF*);\r\n  ",
       "Type P = ^(*$IFNDEF X*)Integer(*$ENDIF*);\r\n  "},
      {"var p: array[1..2] of ^(*c*)Integer;\r\n", "Var p: Array [1..2] Of ^(*c*) Integer;\r\n  ",
       "Var p: Array[1..2] Of ^(*c*)Integer;\r\n  "},
      // After OF a brace glued to the caret is a directive in a type.
      {"v: array[1..2] of^{$R+}Integer;\r\n", "v: Array [1..2] Of^{$R+}Integer;\r\n",
       "v: Array[1..2] Of^{$R+}Integer;\r\n"},
      // The letter of ^A joins no word after it: TO is a reserved word, ^[ a constant.
      {"for c:=^Ato^[ do n:=1;\r\n", "For c := ^Ato^[ Do n := 1;\r\n",
       "For c:=^Ato^[ Do n:=1;\r\n"},
      // After '=' a caret and a blank are the constant of the blank.
      {"if s = ^ ^[ then n:=1;\r\n", "If s = ^ ^[ Then n := 1;\r\n", "If s = ^ ^[ Then n:=1;\r\n"},
      // ^{ after '=' may be the constant: nothing comes after its '}', here in a string.
      {"if c = ^{ then s := '}';\r\n", "If c = ^{ then s := '}';\r\n    ",
       "If c = ^{ then s := '}';\r\n    "},
      // A reserved word with digits is a name: a caret after it is a pointer.
      {"if Set1 ^>= 0 then n:=1;\r\n", "If Set1 ^ >= 0 Then n := 1;\r\n",
       "If Set1 ^>= 0 Then n:=1;\r\n"},
      {"x := Label1 ^:= 1;\r\n", "X := Label1 ^ := 1;\r\n", "X := Label1 ^:= 1;\r\n"},
      {"begin\r\nif a then\r\nx := Do2 ^;\r\ny := 1;\r\nend.\r\n",
       "Begin\r\n  If a Then\r\n    X := Do2 ^;\r\n  Y := 1;\r\nEnd.\r\n",
       "Begin\r\n  If a Then\r\n    X := Do2 ^;\r\n  Y := 1;\r\nEnd.\r\n"},
      // The X of ^$ glues nothing to the DO after it.
      {"while c <> ^$do\r\nc := #0;\r\n", "While c <> ^$Do\r\n  c := #0;\r\n",
       "While c <> ^$Do\r\n  c := #0;\r\n"},
      // A ')' after ^* is code, and the caret after it a pointer.
      {"x:=^*)^/a;\r\n", "X := ^*)^ / a;\r\n", "X:=^*)^/a;\r\n"},
  };
  for (const CaretCase& c : cases) {
    testing::ExpectEngineOutput(c.source, testing::Formatted(c.source), c.spaced, 2,
                                std::string("default: ") + c.source);
    testing::ExpectEngineOutput(c.source, testing::Formatted(c.source, compact), c.compact, 2,
                                std::string("-k: ") + c.source);
    // Each output formats to itself.
    testing::ExpectEngineOutput(c.spaced, testing::Formatted(c.spaced), c.spaced, 2,
                                std::string("default, again: ") + c.source);
    testing::ExpectEngineOutput(c.compact, testing::Formatted(c.compact, compact), c.compact, 2,
                                std::string("-k, again: ") + c.source);
  }
}

TEST(SymbolSpacing, ParenStarOpensACommentThatTheNextStarParenCloses) {
  // (*) is no comment of its own: its '*' opens, it does not close.
  VerifyFormat(Line("x:=1; (*) note *) y:=2;"), Line("x := 1; (*) note *) y := 2;"), 2);
  VerifyFormat(Line("x:=1; (*) note"), Line("x := 1; (*) note"), 2);
  VerifyFormat(Line("(*)*) y:=2;"), Line("(*)*) y := 2;"), 2);
}

TEST(SymbolSpacing, StringsAndCommentsRunOverLines) {
  // Line ends do not end strings or comments: the second line is copied without spacing
  // until the comment closes.
  std::string source = "x:=1; {a:=b\r\nc:=d} e:=f;\r\n";
  std::string expected = "x := 1; {a:=b\r\nc:=d} e := f;\r\n";
  VerifyFormat(source, expected, 2);
}

TEST(SymbolSpacing, UnclosedStringKeepsTheRestUnformatted) {
  std::string source = "x:='abc;\r\ny:=z;\r\n";
  std::string expected = "x := 'abc;\r\ny:=z;\r\n";
  VerifyFormat(source, expected, 2);
}

// After the program the compiler's reading counts: a string ends at its line end, so that a
// quote left open in a note ("Here's how") leaves the next program's lines code and its
// strings strings.
TEST(SymbolSpacing, AfterTheProgramAStringLeftOpenEndsAtItsLineEnd) {
  VerifyFormat("begin end.\r\nHere's how\r\nAssign(f,'Un.Dat');\r\n",
               "begin end.\r\nHere's how\r\nAssign (f, 'Un.Dat');\r\n", 2);
  VerifyFormat("begin end.\r\nHere's how\r\nx:=\"a;\r\ny:=z;\r\n",
               "begin end.\r\nHere's how\r\nx := \"a;\r\ny := z;\r\n", 2);
  // Before it, as after an END with no point, the string is left open.
  VerifyFormat("begin end;\r\nx:='abc;\r\ny:=z;\r\n", "begin end;\r\nx := 'abc;\r\ny:=z;\r\n", 2);
}

}  // namespace
}  // namespace kempt
