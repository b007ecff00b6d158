// Blanks around symbols, and the strings and comments in which nothing changes.
#include <gtest/gtest.h>

#include "support/engine.h"
#include "support/expect_output.h"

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
};

std::string Line(const char* text) {
  return std::string(text) + "\r\n";
}

TEST(SymbolSpacing, InsertsBlanksByTheHouseStyle) {
  for (const SpacingCase& c : kSpacingCases) {
    VerifyFormat(Line(c.source), Line(c.spaced), 2);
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

}  // namespace
}  // namespace kempt
