// The lexer behind the proof of meaning and the corpus meaning checks, seen through its
// token listing: if it lets a real change through, or flags a harmless one, the proof and
// the corpus checks mean nothing.
#include "support/token_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "proof/pascal_lexer.h"
#include "support/test_text.h"

namespace kempt::testing {
namespace {

// The strict rules are the defaults. Words and hex digits may still change letter case, and
// comment continuation lines may be re-indented, but a blank added inside a comment line or a
// literal split with "+" counts as a change, as the comparison rows further down show.
const TokenRules kStrict{};
// Only wrapAllowances differs from kStrict, so a row that gives different results under the two
// shows the effect of that flag alone. The dialect stays at its default, under which literals
// joined by "+" become one string.
const TokenRules kWrap{.wrapAllowances = true};

// These short codes are the vocabulary of every expected listing in the tables, so changing one
// means rewriting the rows that use it. The switch has no default branch, which lets a compiler
// with switch warnings on point out a token kind that was added without a code.
std::string KindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::Word:
      return "W";
    case TokenKind::Number:
      return "N";
    case TokenKind::String:
      return "Str";
    case TokenKind::Comment:
      return "C";
    case TokenKind::Directive:
      return "D";
    case TokenKind::Symbol:
      return "S";
    case TokenKind::LineEnd:
      return "LE";
    case TokenKind::Unclosed:
      return "U";
    case TokenKind::AfterProgram:
      return "A";
    case TokenKind::Raw:
      return "R";
  }
  // Reached only for a value outside the cases above. The "?" then shows up in the listing and
  // fails the comparison there, and the function still returns a value on this path.
  return "?";
}

// The token stream in one line: kind(text) for each token, LE for a line end.
std::string Dump(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += ' ';
    out += KindName(token.kind);
    // A line end is listed as a bare LE and an unclosed mark as a bare U, so their text, whatever
    // it holds, is not checked by any listing. The other kinds keep their parentheses even when
    // the text is empty, which is why the mark after the final "end." is listed as A().
    if (token.kind != TokenKind::LineEnd && token.kind != TokenKind::Unclosed) {
      // Visible makes control characters readable: a carriage return becomes <CR>, the escape
      // character <1B>. A line feed becomes <LF> followed by a real line break, so expected
      // listings write "<LF>\n" for it.
      out += "(" + Visible(token.text) + ")";
    }
  }
  return out;
}

// One row: a source and the listing that Dump must give for it. The name only goes into the
// failure message, to tell which row of a table broke.
struct LexCase {
  const char* name;
  // Built from a C string literal, so it ends at the first zero byte; a source with such a byte
  // would need a constructor that takes a length.
  std::string source;
  std::string tokens;
};

// The basic cuts, one small group of tokens per row. These sources are all plain enough to be
// accepted as well, so this test checks the accepted flag beside the tokens, which most of the
// other listing tests leave out.
TEST(PascalLexer, CutsTextIntoTokens) {
  // In "1..2" the number stops before the first dot because ".." is a symbol, while "1.5e-3" is
  // one number with its sign. Letters glued to a number belong to it, so "1to" is a single N.
  // Quoted parts, # codes and ^ constants that touch form one Str, and a blank between them makes
  // two. Inside asm a run of line ends gives one LE, as between "mov ax,1" and "@@l".
  const std::vector<LexCase> cases = {
      {"operators and numbers", "x:=1.5e-3+$FF-2E5*1..2;",
       "W(x) S(:=) N(1.5e-3) S(+) N($FF) S(-) N(2E5) S(*) N(1) S(..) N(2) S(;)"},
      {"comparison operators", "if a<>b then a<=b>=c",
       "W(if) W(a) S(<>) W(b) W(then) W(a) "
       "S(<=) W(b) S(>=) W(c)"},
      {"glued string constant", "s:='it''s'#13#$0a^m;", "W(s) S(:=) Str(it's<CR><LF>\n<CR>) S(;)"},
      {"string parts with a blank between stay apart", "'a' #13", "Str(a) Str(<CR>)"},
      {"control character constant", "Esc=^[;", "W(Esc) S(=) Str(<1B>) S(;)"},
      {"pointer dereference before a bracket", "p^[1]:=f(x)^[2]",
       "W(p) S(^) S([) N(1) S(]) S(:=) W(f) S(() W(x) S()) S(^) S([) N(2) S(])"},
      {"pointer type", "type P=^Integer;", "W(type) W(P) S(=) S(^) W(Integer) S(;)"},
      {"control character after a reserved word",
       "case c of ^C:", "W(case) W(c) W(of) Str(<03>) S(:)"},
      {"identifiers with digits and glued numbers", "Label1 CO80Type 0FFh %101 &17 1to",
       "W(Label1) W(CO80Type) N(0FFh) N(%101) N(&17) N(1to)"},
      {"a name prefixed by & in asm", "asm mov ax,&Var end",
       "W(asm) W(mov) W(ax) S(,) W(&Var) "
       "W(end)"},
      {"alternative brackets", "a(.1.)", "W(a) S((.) N(1) S(.))"},
      {"comments and directives", "{a\n  b}(*$I x*){$R+}", "C({a<LF>\nb}) D((*$I x*)) D({$R+})"},
      {"(*) does not close itself", "(*) x *) y", "C((*) x *)) W(y)"},
      {"brace comment ends at the first closer", "{ { a } b", "C({ { a }) W(b)"},
      {"double-quoted text", "db \"it's\"", "W(db) Str(\"it's\")"},
      {"line ends count only inside asm", "x;\nasm\n  mov ax,1\n\n@@l: jmp @end\nend;\ny",
       "W(x) S(;) W(asm) LE W(mov) W(ax) S(,) N(1) LE W(@@l) S(:) W(jmp) W(@end) LE W(end) "
       "S(;) W(y)"},
      {"a lone @ is a symbol", "@(x)", "S(@) S(() W(x) S())"},
  };
  for (const LexCase& c : cases) {
    LexResult result = LexPascal(c.source, kStrict);
    // The reason is printed on failure because it names the line and the form that the lexer
    // refused.
    EXPECT_TRUE(result.accepted) << c.name << ": " << result.reason;
    EXPECT_EQ(Dump(result.tokens), c.tokens) << c.name;
  }
}

TEST(PascalLexer, StringConstantStandsForItsCharacters) {
  // All parts touch, so they make one constant. The doubled quote gives one quote, #13 and #$0A
  // give a carriage return and a line feed, and each ^ form is the upper-case letter or sign with
  // bit 0x40 flipped: ^M is 0x4D to 0x0D, ^[ is 0x5B to 0x1B, ^d is 0x44 to 0x04 and ^? is 0x3F to
  // 0x7F.
  LexResult result = LexPascal("'it''s'#13#$0A^M^[^d^?", kStrict);
  // An ASSERT and not an EXPECT: the next line reads tokens[0], which must not happen on an empty
  // vector.
  ASSERT_EQ(result.tokens.size(), 1u);
  // Both sides go through Visible so that a failure prints readable marks instead of raw control
  // bytes.
  EXPECT_EQ(Visible(result.tokens[0].text), Visible("it's\r\n\r\x1B\x04\x7F"));
}

TEST(PascalLexer, CountsLinesForEveryKindOfLineEnd) {
  LexResult result = LexPascal("a\r\nb\rc\nd\n\re{x\r\n\ny}f", kStrict);
  std::vector<int> lines;
  for (const Token& token : result.tokens) lines.push_back(token.line);
  // The second 6 is the comment: a token carries the line it starts on, not the one it ends on.
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 6, 6, 8}));
}

TEST(PascalLexer, WrapAllowancesDropWhitespaceOfCommentsButNotOfDirectives) {
  // The comment loses its blank, its line break and its tab and becomes {abc}, so a comment
  // wrapped at another place compares equal. The directive keeps both of its blanks, since a
  // change in its text may change what it does.
  LexResult result = LexPascal("{a b\n\tc} {$define  x}", kWrap);
  EXPECT_EQ(Dump(result.tokens), "C({abc}) D({$define  x})");
}

// A '^' is a pointer after ")", "]" or ".)", a pointer '^' or a name that is not a reserved word;
// otherwise it starts a control character constant, whose second character is taken as it
// is and never opens a string, a comment or double-quoted text.
TEST(PascalLexer, DecidesControlCharactersByThePreviousToken) {
  // The expected character is the byte after '^', upper-cased if it is a letter, with bit 0x40
  // flipped: "(" is 0x28 and gives 0x68, "h"; "{" is 0x7B and gives 0x3B, ";"; a double quote is
  // 0x22 and gives "b". The rows for a quote, a brace and a double quote put the same sign into a
  // later string, so a lexer that took the sign as an opener would swallow the code between them
  // and give a clearly different listing.
  const std::vector<LexCase> cases = {
      {"after a reserved word on the line before", "case c of\n^[: x",
       "W(case) W(c) W(of) "
       "Str(<1B>) S(:) W(x)"},
      {"glued to a reserved word", "if^[", "W(if) Str(<1B>)"},
      {"after a comment", "c:=(* Esc *)^[;", "W(c) S(:=) C((* Esc *)) Str(<1B>) S(;)"},
      {"two glued", "s:=^]^[;", "W(s) S(:=) Str(<1D><1B>) S(;)"},
      {"of a parenthesis", "c:=^(;", "W(c) S(:=) Str(h) S(;)"},
      {"of a minus, glued to another", "s:=^-^A;", "W(s) S(:=) Str(m<01>) S(;)"},
      {"glued to a literal", "s:=^]'abc';", "W(s) S(:=) Str(<1D>abc) S(;)"},
      {"glued to a character code", "s:=^,#13;", "W(s) S(:=) Str(l<CR>) S(;)"},
      {"of a colon before =", "if ^:=c then", "W(if) Str(z) S(=) W(c) W(then)"},
      {"of a quote", "c:=^'; s:='a,b';", "W(c) S(:=) Str(g) S(;) W(s) S(:=) Str(a,b) S(;)"},
      {"of a brace", "c:=^{; s:='},x:=1';", "W(c) S(:=) Str(;) S(;) W(s) S(:=) Str(},x:=1) S(;)"},
      {"of a double quote", "c:=^\"; s:='\"x,y';",
       "W(c) S(:=) Str(b) S(;) W(s) S(:=) Str(\"x,y) S(;)"},
      {"after a number", "s:=$FF^[;", "W(s) S(:=) N($FF) Str(<1B>) S(;)"},
      {"a pointer after a name", "p^[i]", "W(p) S(^) S([) W(i) S(])"},
      {"a pointer after a parenthesis", "f(a)^[i]", "W(f) S(() W(a) S()) S(^) S([) W(i) S(])"},
      // ".)" closes an index as ']' does; ".." is no closer.
      {"a pointer after an index closed by .)", "c:=a(.1.)^-;",
       "W(c) S(:=) W(a) S((.) N(1) S(.)) S(^) S(-) S(;)"},
      {"after a range", "s:=[#0..^[];", "W(s) S(:=) S([) Str(<00>) S(..) Str(<1B>) S(]) S(;)"},
      {"a pointer after a name and a blank", "MASK ^[0]", "W(MASK) S(^) S([) N(0) S(])"},
      {"a pointer after a name on the line before", "MASK\n^[0]", "W(MASK) S(^) S([) N(0) S(])"},
      {"a pointer after a pointer", "p^^[i]", "W(p) S(^) S(^) S([) W(i) S(])"},
      {"nil counts as a name", "nil^[", "W(nil) S(^) S([)"},
      {"a pointer type", "var x:^Integer", "W(var) W(x) S(:) S(^) W(Integer)"},
  };
  for (const LexCase& c : cases) {
    LexResult result = LexPascal(c.source, kStrict);
    EXPECT_EQ(Dump(result.tokens), c.tokens) << c.name;
  }
}

// The compiler's reading of '^' beside the previous token: in a type every '^' is a pointer
// mark, a '(*' or '{' after it opens a comment; elsewhere a '^' that is no pointer makes a
// constant with the byte after it, whatever that byte is, and that byte never joins what
// follows; a form feed is a blank. Each row is a form that a reading by the previous token
// alone gets wrong.
TEST(PascalLexer, ReadsCaretAsTheCompilerDoes) {
  // The same byte rule gives "`" for a blank (0x20 to 0x60), "J" for a line feed and "M" for a
  // carriage return. In the CR LF row only the CR belongs to the constant, and the LF after it is
  // plain layout. When a conditional branch has put tokens before a '^', what precedes it depends
  // on the branch taken, so the lexer stops deciding and lists the rest of the text as one R
  // token. A branch without tokens leaves the previous token as it was.
  const std::vector<LexCase> cases = {
      {"a pointer type before a comment", "var p: ^(*far*)TRec;",
       "W(var) W(p) S(:) S(^) C((*far*)) W(TRec) S(;)"},
      {"a pointer type before a directive in a type section",
       "type P = ^(*$IFNDEF X*)Integer(*$ENDIF*);",
       "W(type) W(P) S(=) S(^) D((*$IFNDEF X*)) W(Integer) D((*$ENDIF*)) S(;)"},
      {"an array of pointers", "var a: array[1..2] of ^(*c*)Integer;",
       "W(var) W(a) S(:) W(array) S([) N(1) S(..) N(2) S(]) W(of) S(^) C((*c*)) W(Integer) S(;)"},
      {"a pointer type glued to of and a directive", "var v: array[1..2] of^{$R+}Integer;",
       "W(var) W(v) S(:) W(array) S([) N(1) S(..) N(2) S(]) W(of) S(^) D({$R+}) W(Integer) S(;)"},
      {"a pointer type whose comment holds a quote", "var p: ^{'}T;",
       "W(var) W(p) S(:) S(^) C({'}) W(T) S(;)"},
      {"a field of a record in a variable", "var r: record f: ^(*^*)Integer; g: ^{}Byte end;",
       "W(var) W(r) S(:) W(record) W(f) S(:) S(^) C((*^*)) W(Integer) S(;) W(g) S(:) S(^) C({}) "
       "W(Byte) W(end) S(;)"},
      {"a typed constant: a type before =, a value after it",
       "const k: ^(*c*)Integer = nil; c: Char = ^(;",
       "W(const) W(k) S(:) S(^) C((*c*)) W(Integer) S(=) W(nil) S(;) W(c) S(:) W(Char) S(=) "
       "Str(h) S(;)"},
      {"a type ends at its ;", "var p: ^Integer; begin c := ^{; end",
       "W(var) W(p) S(:) S(^) W(Integer) S(;) W(begin) W(c) S(:=) Str(;) S(;) W(end)"},
      {"a procedure type's parameters stay in the type",
       "var f: procedure(a: Integer; b: Byte); p: ^(*c*)Byte; begin c := ^A end",
       "W(var) W(f) S(:) W(procedure) S(() W(a) S(:) W(Integer) S(;) W(b) S(:) W(Byte) S()) S(;) "
       "W(p) S(:) S(^) C((*c*)) W(Byte) S(;) W(begin) W(c) S(:=) Str(<01>) W(end)"},
      {"the labels of a variant part are constants, its fields a type",
       "type R = record case Char of ^A, ^B: (x: ^Integer); end; P = ^(*c*)Byte;",
       "W(type) W(R) S(=) W(record) W(case) W(Char) W(of) Str(<01>) S(,) Str(<02>) S(:) S(() "
       "W(x) S(:) S(^) W(Integer) S()) S(;) W(end) S(;) W(P) S(=) S(^) C((*c*)) W(Byte) S(;)"},
      {"a variant part inside another one",
       "var r: record a: Byte; case t: Char of ^ :(y: ^{c}Byte; case Char of ^{: (z: "
       "^(*c*)Word)) end; p: ^(*c*)Byte;",
       "W(var) W(r) S(:) W(record) W(a) S(:) W(Byte) S(;) W(case) W(t) S(:) W(Char) W(of) Str(`) "
       "S(:) S(() W(y) S(:) S(^) C({c}) W(Byte) S(;) W(case) W(Char) W(of) Str(;) S(:) S(() W(z) "
       "S(:) S(^) C((*c*)) W(Word) S()) S()) W(end) S(;) W(p) S(:) S(^) C((*c*)) W(Byte) S(;)"},
      {"a routine's VAR and CONST parameters end with their list",
       "function F(var a: Integer; const b: Byte): Char; var p: ^(*c*)Byte; begin case a of "
       "1: F := ^A end end",
       "W(function) W(F) S(() W(var) W(a) S(:) W(Integer) S(;) W(const) W(b) S(:) W(Byte) S()) "
       "S(:) W(Char) S(;) W(var) W(p) S(:) S(^) C((*c*)) W(Byte) S(;) W(begin) W(case) W(a) W(of) "
       "N(1) S(:) W(F) S(:=) Str(<01>) W(end) W(end)"},
      {"a ':' in code starts no type", "case c of 1: c := ^(*; x: ;",
       "W(case) W(c) W(of) N(1) S(:) W(c) S(:=) Str(h) S(*) S(;) W(x) S(:) S(;)"},
      {"a reserved word glued after a constant", "for c:=^Ato^[ do",
       "W(for) W(c) S(:=) Str(<01>) W(to) Str(<1B>) W(do)"},
      {"the constant of a blank", "if s = ^ ^[ then", "W(if) W(s) S(=) Str(`<1B>) W(then)"},
      {"the constant of a line end", "c := ^\n; d := ^\r\n;",
       "W(c) S(:=) Str(J) S(;) W(d) S(:=) Str(M) S(;)"},
      {"the letter of a constant never joins what follows", "x := ^$do\ny;",
       "W(x) S(:=) Str(d) W(do) W(y) S(;)"},
      {"a ) after a ^* constant", "s := (^*)^/a", "W(s) S(:=) S(() Str(j) S()) S(^) S(/) W(a)"},
      {"a ^ glued to a string part, whatever follows it", "s := 'ab'^ ; t := #13^'",
       "W(s) S(:=) Str(ab`) S(;) W(t) S(:=) Str(<CR>g)"},
      {"a form feed before a pointer mark", "Do2\f^:= 1; q\f^{$R+}.a",
       "W(Do2) S(^) S(:=) N(1) S(;) W(q) S(^) D({$R+}) S(.) W(a)"},
      {"a name made of a reserved word and digits", "Set1 ^>= 0; Label1\n^:= 1",
       "W(Set1) S(^) S(>=) N(0) S(;) W(Label1) S(^) S(:=) N(1)"},
      {"an empty branch changes nothing", "Write(x{$IFNDEF X}{$ENDIF}^-)",
       "W(Write) S(() W(x) D({$IFNDEF X}) D({$ENDIF}) S(^) S(-) S())"},
      {"a branch with tokens before a ^: the rest as it stands",
       "Write({$IFDEF X}x{$ENDIF}^-);\n  y := 1",
       "W(Write) S(() D({$IFDEF X}) W(x) D({$ENDIF}) R(^-);<LF>\n  y := 1)"},
      {"the other branch before a ^", "c := {$IFDEF X}p{$ELSE}q{$ENDIF}^.a",
       "W(c) S(:=) D({$IFDEF X}) W(p) D({$ELSE}) W(q) D({$ENDIF}) R(^.a)"},
      {"a ^ inside a branch after the token before it", "c := p{$IFDEF X}^{$ENDIF}.a",
       "W(c) S(:=) W(p) D({$IFDEF X}) S(^) D({$ENDIF}) S(.) W(a)"},
  };
  for (const LexCase& c : cases) {
    LexResult result = LexPascal(c.source, kStrict);
    EXPECT_EQ(Dump(result.tokens), c.tokens) << c.name;
  }
}

// The reserved words decide what a '^' after them is: each of them, in any letter case,
// makes "^[" a constant; a name that differs from one by a letter, a letter more or a letter
// less makes it a pointer.
TEST(PascalLexer, TellsEveryReservedWordFromTheNamesNextToIt) {
  // Lower case and in alphabetical order; the order matters, because the list is compared as a
  // whole with the one from the lexer's header. "nil" is not in it, which agrees with the earlier
  // row where "nil^[" is a pointer mark and a bracket.
  const char* const reserved[] = {
      "and",     "array",       "asm",        "begin",     "case",
      "const",   "constructor", "destructor", "div",       "do",
      "downto",  "else",        "end",        "exports",   "file",
      "for",     "function",    "goto",       "if",        "implementation",
      "in",      "inherited",   "inline",     "interface", "label",
      "library", "mod",         "not",        "object",    "of",
      "or",      "packed",      "procedure",  "program",   "record",
      "repeat",  "set",         "shl",        "shr",       "string",
      "then",    "to",          "type",       "unit",      "until",
      "uses",    "var",         "while",      "with",      "xor"};
  // Copied into strings so that the comparison and the search below work on the characters and not
  // on pointers.
  std::vector<std::string> reservedWords(std::begin(reserved), std::end(reserved));
  // The list the proof's header gives to other code is the one whose words behave so.
  std::vector<std::string> exposed;
  for (std::string_view word : kPascalReservedWords) {
    std::string lower(word);
    // The cast to unsigned char is needed because std::tolower is undefined for a negative value
    // other than EOF, which a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    exposed.push_back(lower);
    EXPECT_TRUE(IsPascalReservedWord(word)) << word;
  }
  // Vector equality covers order and length as well as content, so a word that is missing, doubled
  // or moved in either list fails here.
  EXPECT_EQ(exposed, reservedWords);
  // Needed because a name made from one reserved word can be another one: "for" without its first
  // letter is "or".
  auto isReserved = [&](const std::string& word) {
    return std::find(reservedWords.begin(), reservedWords.end(), word) != reservedWords.end();
  };
  for (const std::string& word : reservedWords) {
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // All lower and all upper case are tried. The listing must show the word as it was written,
    // since the lexer keeps the spelling in the token; ignoring letter case is left to the
    // comparison.
    for (const std::string& written : {word, upper}) {
      // The continue leaves only this inner loop, so the names made from "asm" are still tested
      // below.
      if (written == "asm" || written == "ASM") continue;  // no '^' constants in asm
      // After a reserved word "^[" is a constant, 0x5B with bit 0x40 flipped, which is 0x1B. After
      // a name the same two characters are a pointer mark and an opening bracket, as the second
      // half of the loop expects.
      EXPECT_EQ(Dump(LexPascal("x " + written + "^[", kStrict).tokens),
                "W(x) W(" + written + ") Str(<1B>)")
          << written;
    }
    // The neighbours of a word: for "mod" these are "modx", "mo" and "od", and the changed last
    // letter below adds "moe".
    std::vector<std::string> names = {word + "x", word.substr(0, word.size() - 1), word.substr(1)};
    std::string changed = word;
    // A "z" steps back to "y" because the character after "z" is "{", which would open a comment
    // instead of making a name. None of the listed words ends in "z" now, so this matters only for
    // a word added later.
    changed.back() = changed.back() == 'z' ? 'y' : static_cast<char>(changed.back() + 1);
    names.push_back(changed);
    for (const std::string& name : names) {
      // An empty name could come only from a one-letter word. The second test passes over
      // neighbours that are reserved themselves, for which the pointer reading would be the wrong
      // expectation.
      if (name.empty() || isReserved(name)) continue;
      std::string upperName = name;
      for (char& c : upperName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The name is asked for in upper case here and lexed in lower case below, so the function
      // and the lexer are each checked on it.
      EXPECT_FALSE(IsPascalReservedWord(upperName)) << name;
      EXPECT_EQ(Dump(LexPascal("x " + name + "^[", kStrict).tokens),
                "W(x) W(" + name + ") S(^) S([)")
          << name;
    }
  }
}

TEST(PascalLexer, KnowsTheTokensOfOtherDialectsAndTheEndsOfAText) {
  // The A token marks the place after the final "end."; the words and strings behind it are still
  // cut as usual. Inside a conditional no such mark appears, since "end." may stand there more
  // than once. A cut-off string leaves its text and a U, and lexing goes on with the next line. In
  // "\x1Az" the C++ escape ends at "z" because that is no hex digit; a letter from a to f there
  // would be read into the escape.
  const std::vector<LexCase> cases = {
      {"line comments and C-style operators", "x+=1; // c\ny**2-=3",
       "W(x) S(+=) N(1) S(;) C(// c) W(y) S(**) N(2) S(-=) N(3)"},
      {"a line comment ends before its line end in asm", "asm nop // c\nend",
       "W(asm) W(nop) C(// c) LE W(end)"},
      {"(*) opens a comment", "x:=1; (*) note *) y", "W(x) S(:=) N(1) S(;) C((*) note *)) W(y)"},
      {"after the final end. the tokens, strings as written", "end.\n  a Note\n 'Un.Dat';",
       "W(end) S(.) A() W(a) W(Note) Str(Un.Dat) S(;)"},
      {"an end. inside a conditional is not the final one",
       "{$ifdef a} end. {$else} x:=1; end. {$endif} y z",
       "D({$ifdef a}) W(end) S(.) D({$else}) W(x) S(:=) N(1) S(;) W(end) S(.) D({$endif}) "
       "W(y) W(z)"},
      {"the text ends at its first 0x1A", "x y\x1Az", "W(x) W(y)"},
      {"a comment ends at the end of the text", "x {a\x1A}", "W(x) C({a)"},
      {"a string cut off by its line end", "s:='ab\nc", "W(s) S(:=) Str(ab) U W(c)"},
      {"a word after a number is part of it", "for i:=1to 9", "W(for) W(i) S(:=) N(1to) N(9)"},
  };
  for (const LexCase& c : cases) {
    // Some of these sources are refused under the strict rules, for "//", "+=" or "**", as the
    // next test shows. The token list is filled all the same, so only the listing is compared and
    // not the accepted flag.
    LexResult result = LexPascal(c.source, kStrict);
    EXPECT_EQ(Dump(result.tokens), c.tokens) << c.name;
  }
}

// One row of the acceptance test. The expected reason holds the line number too, so a row checks
// both which form is refused and where.
struct RejectCase {
  const char* name;
  std::string source;
  std::string reason;  // empty: accepted
};

TEST(PascalLexer, AcceptsOnlyBorlandPascal) {
  const std::vector<RejectCase> cases = {
      {"string over a line end", "x;\ns:='abc\n';", "line 2: string not closed on its line"},
      {"string at the end of the text", "s:='abc", "line 1: string not closed on its line"},
      {"double quote over a line end", "db \"abc\n\"", "line 1: string not closed on its line"},
      {"line comment", "x := 1; // note", "line 1: // in code"},
      {"power operator", "f:=f**2", "line 1: ** in code"},
      {"C-style assignment", "y:=0;\ny+=1", "line 2: += in code"},
      {"C-style assignments", "a-=1; b*=2; c/=3", "line 1: -= in code"},
      {"escaped name", "x:=&17;\n&end:=1", "line 2: &name in code"},
      {"brace comment never closed", "a\n\n{ never closed", "line 3: comment not closed"},
      {"paren-star comment never closed", "(* open *", "line 1: comment not closed"},
      {"(*) alone stays open", "(*)", "line 1: comment not closed"},
      {"// inside strings and comments is fine", "x:='//'; { // } (* // *) y", ""},
      {"a multi-line comment is fine", "{ a\n b\n}", ""},
  };
  for (const RejectCase& c : cases) {
    LexResult result = LexPascal(c.source, kStrict);
    // The two checks together tie the flag to the text: a refused source must give its reason, and
    // an accepted one must leave the reason empty.
    EXPECT_EQ(result.accepted, c.reason.empty()) << c.name;
    EXPECT_EQ(result.reason, c.reason) << c.name;
  }
}

// A source, a possible output for it, and whether the two count as the same program under each set
// of rules. In the tables no pair is the same under the strict rules and different under the wrap
// allowances: the allowances only forgive more.
struct CompareCase {
  const char* name;
  std::string source;
  std::string formatted;
  bool sameStrict;  // same token stream under the strict rules
  bool sameWrap;    // same under the wrap allowances
};

// Each row changes one thing, so a failing name points at one rule of the comparison. Pairs that
// must differ stand beside pairs that must not, which keeps the comparison from being either too
// loose or too strict.
TEST(TokenComparison, TellsMeaningChangesFromLayoutChanges) {
  // Rows with false and then true show what the allowances add: free whitespace inside comments,
  // and literals joined by "+". The join stops before an index or a member: in 'ab'+'cd'[3] the
  // index applies to 'cd' alone, so this is not 'abcd'[3]. Where the source already has that form,
  // splitting 'ab' further is fine. Inside asm a line break is a token, so adding or removing one
  // differs, but several blank lines count like a single break.
  const std::vector<CompareCase> cases = {
      {"letter case of words", "begin x:=Length(s) end.", "BEGIN X := length (S) End.", true, true},
      {"blanks and line breaks between tokens", "if a then b else c;",
       "if a then\r\n    b\r\n  else\r\n    c;", true, true},
      {"a closing word moved to a new line", "x:=y end", "x := y\r\nend", true, true},
      {"letter case of a hex number", "x:=$ff+1e5", "x := $FF + 1E5", true, true},
      {"a blank inside a string", "s:='ab';", "s := 'a b';", false, false},
      {"letter case inside a string", "s:='ab';", "s := 'AB';", false, false},
      {"a line break inside a string", "s:='ab';", "s := 'a\r\nb';", false, false},
      {"a split assignment", "x:=1", "x: =1", false, false},
      {"a split <>", "a<>b", "a < > b", false, false},
      {"a split range", "1..2", "1. .2", false, false},
      {"a split real number", "x:=1.5e-3", "x := 1.5e- 3", false, false},
      {"a split identifier", "CO80Type", "CO80\r\nType", false, false},
      {"a split hex number", "x:=$1F", "x := $1 F", false, false},
      {"glued string parts pulled apart", "'ab'#13#10", "'ab' #13#10", false, false},
      {"a blank inside a control character constant", "Esc=^[;", "Esc = ^ [;", false, false},
      {"a blank after a pointer", "p^[1]:=0", "p^ [1] := 0", true, true},
      {"letter case of a control character", "c:=^m", "c := ^M", true, true},
      {"a name prefixed by & split in asm", "asm mov ax,&Var end", "asm mov ax, & Var end", false,
       false},
      {"a range of characters", "'a'..'z'", "'a' .. 'z'", true, true},
      {"a lost token at the end", "x;", "x", false, false},
      {"an added token", "x", "x;", false, false},
      {"comment continuation lines re-indented", "{a\n   b\n\tc}", "{a\r\n      b\r\n  c}", true,
       true},
      {"a blank inside a comment line", "{a b}", "{a  b}", false, true},
      {"a comment line broken", "{a b c}", "{a b\r\n    c}", false, true},
      {"comment text changed", "{a b}", "{a c}", false, false},
      {"a directive changed", "{$I  x}", "{$I x}", false, false},
      {"a directive broken over two lines", "{$define a b}", "{$define a\r\n  b}", false, false},
      {"code in a (*) comment spaced", "(*) x:=1 *)", "(*) x := 1 *)", false, true},
      {"a line break inside asm", "asm mov ax,bx\n mov cx,dx end", "asm mov ax, bx mov cx, dx end",
       false, false},
      {"a line break added inside asm", "asm mov var2,ax end", "asm mov var2,\r\nax end", false,
       false},
      {"re-indented and spaced asm", "asm\n\n mov ax,1\nend", "asm\r\n\r\n    mov ax, 1\r\nend",
       true, true},
      {"blank lines in asm", "asm\n mov ax,1\n\n\n nop\nend", "asm\r\n mov ax,1\r\n nop\r\nend",
       true, true},
      {"a line break after the asm block", "asm nop end; x:=1", "asm nop end;\r\nx := 1", true,
       true},
      {"an assembler label split", "asm @@End: end", "asm @@\r\nEnd: end", false, false},
      {"a literal continued with +", "s:='abcdef';", "s := 'abc'\r\n  + 'def';", false, true},
      {"a glued constant continued with +", "'ab'#13", "'a'\r\n+'b'#13", false, true},
      {"a doubled quote continued with +", "'it''s'", "'it'\r\n+'''s'", false, true},
      {"a literal continued with another value", "s:='abc';", "s := 'ab'\r\n+ 'd';", false, false},
      {"two literals left side by side", "s:='abcd';", "s := 'ab'\r\n'cd';", false, false},
      {"a literal whose + joins other text", "s:='abc'+x;", "s := 'ab' + 'c' + x;", false, true},
      {"+ between a literal and a name is no join", "s:='a'+x+'b';", "s := 'a' + 'x' + 'b';", false,
       false},
      {"#13 and ^M stand for the same character", "#13", "^M", true, true},
      {"an indexed literal split", "c:='abcd'[3];", "c := 'ab'\r\n+'cd'[3];", false, false},
      {"a literal split before a member", "n:='abcd'.Length;", "n := 'ab' + 'cd'.Length;", false,
       false},
      {"an index after a split literal kept", "c:='ab'+'cd'[3];", "c := 'a'+'b' + 'cd' [3];", false,
       true},
      {"#13 and #10 do not", "#13", "#10", false, false},
  };
  for (const CompareCase& c : cases) {
    // Any verdict other than Same meets a false, SourceSkipped included. A new row that expects a
    // difference therefore needs a source the lexer accepts, or nothing is compared; the detail
    // tells the two apart.
    MeaningResult strict = CompareMeaning(c.source, c.formatted, kStrict);
    EXPECT_EQ(strict.verdict == MeaningVerdict::Same, c.sameStrict)
        << c.name << " (strict): " << strict.detail;
    MeaningResult wrap = CompareMeaning(c.source, c.formatted, kWrap);
    EXPECT_EQ(wrap.verdict == MeaningVerdict::Same, c.sameWrap)
        << c.name << " (wrap): " << wrap.detail;
  }
}

// Each source with an output that compiles to another program (or to none), and a few with
// an output the compiler reads as the source: the proof must tell them apart.
TEST(TokenComparison, TellsCaretFormsAsTheCompilerReadsThem) {
  // A '^' constant owns the byte after it, so moving that byte changes the program: "^-" is "m",
  // but "^ -" is the constant of a blank, "`", followed by a minus. In the same way "^ 'x'" is one
  // string, "`x", while a CR LF after the '^' gives "M" and a separate 'x'. After skipped branch
  // text and a '^', the rest is one raw token: a blank put into it is a change, although layout
  // before it stays free.
  const std::vector<CompareCase> cases = {
      {"a pointer type's comment spaced as code", "var p: ^(*far*)TRec;",
       "var p: ^( * far * ) TRec;", false, false},
      {"a directive after of spaced as code", "var v: array[1..2] of^{$R+}Integer;",
       "var v: array[1..2] Of^{$R + }Integer;", false, false},
      {"a constant parted from the one after to", "for c:=^Ato^[ do", "for c := ^Ato^ [ do", false,
       false},
      {"a constant's minus parted from it", "for c :=^Cto^-do n := 1;",
       "for c := ^Cto^ - Do n := 1;", false, false},
      {"the constant of a blank parted from the next one", "if s = ^ ^[ then", "if s = ^ ^ [ then",
       false, false},
      {"the constant of a blank broken at its blank", "if s =^ 'x'then n := 1;",
       "if s = ^\r\n'x'then n := 1;", false, false},
      {"a string part's ^ parted from it", "s := 'ab'^ ;", "s := 'ab' ^ ;", false, false},
      {"a pointer mark after a form feed parted from :=", "Do2\f^:= 1;", "Do2\f^: = 1;", false,
       false},
      {"a string split after a form feed and a pointer's comment",
       "if a[1]\f\n^{'}.a >= 0 then n := 1;", "if a[1]\f\n^{'}.a >= 0 then n := '\r\n+ '1;", false,
       false},
      {"a blank put into a string after skipped text and ^{",
       "for c := #255 downto{$IFDEF X}x{$ENDIF}^{do n := n + 1; s := '}';",
       "for c := #255 downto{$IFDEF X}x{$ENDIF}^{do n := n + 1; s := '} ';", false, false},
      {"a string split after skipped text and ^'", "if c>={$IFDEF X}x{$ENDIF}^'then n := 1;",
       "if c>={$IFDEF X}x{$ENDIF}^'then '\r\n+ 'n := 1;", false, false},
      {"skipped text and ^ followed by other spacing", "Write({$IFDEF X}x{$ENDIF}^-);",
       "Write ({$IFDEF X}x{$ENDIF}^- );", false, false},
      {"a variant's label parted from its character",
       "type R = record case Char of ^A: (x: Integer); end;",
       "type R = record case Char of ^ A: (x: Integer); end;", false, false},
      {"a pointer type's comment holding a quote moved", "var p: ^{'}T;", "var p: ^{'} T;", true,
       true},
      {"a pointer type's comment moved", "var p: ^(*far*)TRec;", "Var p: ^(*far*) TRec;", true,
       true},
      {"the constant of a blank glued to the next, spaced after", "x := ^ ^\">;", "x := ^ ^\" > ;",
       true, true},
      {"a ^{ constant and a brace in a string", "if c = ^{ then s := '}';",
       "If c = ^{ Then s := '}';", true, true},
      {"a name with digits, then a pointer mark", "if Set1 ^>= 0 then", "if Set1^ >= 0 then", true,
       true},
      {"a form feed for a blank", "Do2\f^:= 1;", "Do2 ^ := 1;", true, true},
      {"the text as it stands after skipped text and ^", "Write({$IFDEF X}x{$ENDIF}^-);",
       "Write(\r\n{$IFDEF X}\r\nx{$ENDIF}^-);", true, true},
  };
  for (const CompareCase& c : cases) {
    // Both sets of rules must agree on all rows of this table, since the allowances for comments
    // and joined literals must never hide a different reading of '^'.
    MeaningResult strict = CompareMeaning(c.source, c.formatted, kStrict);
    EXPECT_EQ(strict.verdict == MeaningVerdict::Same, c.sameStrict)
        << c.name << " (strict): " << strict.detail;
    MeaningResult wrap = CompareMeaning(c.source, c.formatted, kWrap);
    EXPECT_EQ(wrap.verdict == MeaningVerdict::Same, c.sameWrap)
        << c.name << " (wrap): " << wrap.detail;
  }
}

TEST(TokenComparison, NamesTheFirstDifferingPairWithItsLines) {
  // Tokens are counted from 1: begin, s and := come first, so the string is token 4. Everything
  // before it differs only in layout and must not be reported.
  MeaningResult result =
      CompareMeaning("begin\n  s:='ab';\nend.", "begin\r\n  s := 'a b';\r\nend.", kStrict);
  EXPECT_EQ(result.verdict, MeaningVerdict::Differs);
  // The whole text is compared, as it is what a person reads to find the place. Both lines are
  // quoted with their own indentation, and only the first differing pair is named.
  EXPECT_EQ(result.detail,
            "token 4: source line 2 'ab', output line 2 'a b'\n"
            "      source line:   s:='ab';\n"
            "      output line:   s := 'a b';");
}

TEST(TokenComparison, NamesAStreamThatEndsEarly) {
  // The output stops after two tokens, so the third token of the source has no partner.
  MeaningResult result = CompareMeaning("x;\ny", "x;", kStrict);
  EXPECT_EQ(result.verdict, MeaningVerdict::Differs);
  // The side that ran out is shown as <end of text>, and no output line is quoted because there is
  // none to show.
  EXPECT_EQ(result.detail,
            "token 3: source line 2 'y', output at end <end of text>\n"
            "      source line: y");
}

TEST(TokenComparison, SkipsASourceItDoesNotAcceptAndFlagsSuchOutput) {
  // Both texts hold the same refused "//", and the verdict is SourceSkipped and not Differs: a
  // source that is not accepted settles the result whatever the output looks like. The detail is
  // the lexer's reason, unchanged.
  MeaningResult skipped = CompareMeaning("x; // note", "x; // note", kStrict);
  EXPECT_EQ(skipped.verdict, MeaningVerdict::SourceSkipped);
  EXPECT_EQ(skipped.detail, "line 1: // in code");

  // Here the source is fine and only the output is refused. That is a difference and not a skip,
  // because an output that can't be read can't be shown to mean the same. The line number in the
  // detail is one of the output.
  MeaningResult broken = CompareMeaning("s:='a b';", "s := 'a\r\nb';", kStrict);
  EXPECT_EQ(broken.verdict, MeaningVerdict::Differs);
  EXPECT_EQ(broken.detail, "output not accepted: line 1: string not closed on its line");
}

// Comments nest as Free Pascal reads them in its fpc and objfpc modes: a '{' inside a brace
// comment and a "(*" inside a paren-star one open one more (but "(*)" closes one); in
// Borland Pascal, tp and delphi the first closer ends a comment.
TEST(PascalLexer, NestsCommentsWhereTheDialectDoes) {
  // Each source has two expected listings, one for each way of reading comments, so a row shows
  // directly where the two readings part.
  struct NestCase {
    const char* name;
    std::string source;
    std::string nested;  // the tokens in fpc and objfpc
    std::string flat;    // in Borland Pascal, tp and delphi
  };
  // In "{a{b}c}x" the nested depth goes 1, 2, 1, 0 and the comment ends before x; the flat reading
  // ends at the first "}" and leaves c and "}" as code. "(*)" lowers the depth by one, while
  // "(**)" raises it and then lowers it again. The last row lists the same in both readings, since
  // a comment still open at the end of the text gives no U token.
  const std::vector<NestCase> cases = {
      {"a brace comment in a brace comment", "{a{b}c}x", "C({a{b}c}) W(x)",
       "C({a{b}) W(c) S(}) W(x)"},
      {"a paren-star comment in a paren-star comment", "(*a(*b*)c*)x", "C((*a(*b*)c*)) W(x)",
       "C((*a(*b*)) W(c) S(*) S()) W(x)"},
      {"(*) inside closes one", "(*a(*b(*)c*)x", "C((*a(*b(*)c*)) W(x)",
       "C((*a(*b(*)) W(c) S(*) S()) W(x)"},
      {"(** inside opens one", "(*a(**)c*)x", "C((*a(**)c*)) W(x)",
       "C((*a(**)) W(c) S(*) S()) W(x)"},
      {"the kinds do not nest in each other", "{a(*b}x(*c{d*)y", "C({a(*b}) W(x) C((*c{d*)) W(y)",
       "C({a(*b}) W(x) C((*c{d*)) W(y)"},
      {"a directive nests", "{$I a{b}}x", "D({$I a{b}}) W(x)", "D({$I a{b}) S(}) W(x)"},
      {"over lines", "{a\n{b\n}\n}x", "C({a<LF>\n{b<LF>\n}<LF>\n}) W(x)",
       "C({a<LF>\n{b<LF>\n}) S(}) W(x)"},
      {"a line comment inside is comment text", "{a{ // }\n}}x", "C({a{ // }<LF>\n}) S(}) W(x)",
       "C({a{ // }) S(}) S(}) W(x)"},
      {"not closed", "{a{b}", "C({a{b})", "C({a{b})"},
  };
  for (const NestCase& c : cases) {
    for (Dialect dialect :
         {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
      LexResult result = LexPascal(c.source, TokenRules{.dialect = dialect});
      // CommentsNest picks the expected column, so each row also checks that the lexer and that
      // function agree on the dialect.
      EXPECT_EQ(Dump(result.tokens), CommentsNest(dialect) ? c.nested : c.flat)
          << c.name << " in " << DialectName(dialect);
    }
  }
}

// Where the text after a comment is code in one dialect and comment text in another, a
// change of it is told by the reading of the dialect.
TEST(TokenComparison, ReadsCommentsByTheDialect) {
  // Fields that are not named keep their defaults, and C++ wants the named ones in the order in
  // which the struct declares them.
  const TokenRules nestedWrap{.wrapAllowances = true, .dialect = Dialect::objfpc};
  const TokenRules flatWrap{.wrapAllowances = true, .dialect = Dialect::delphi};
  const TokenRules nestedStrict{.dialect = Dialect::fpc};
  // A blank after the inner comment: between tokens, or in comment text.
  EXPECT_EQ(CompareMeaning("{a{b}c}", "{a{b} c}", flatWrap).verdict, MeaningVerdict::Same);
  // With nesting, the added blank is inside the comment text, and the strict rules count that as a
  // change.
  EXPECT_EQ(CompareMeaning("{a{b}c}", "{a{b} c}", nestedStrict).verdict, MeaningVerdict::Differs);
  // The blank is still comment text here, but the wrap allowances drop whitespace in comments, so
  // the pair is the same again.
  EXPECT_EQ(CompareMeaning("{a{b}c}", "{a{b} c}", nestedWrap).verdict, MeaningVerdict::Same);
  // A word split: a word in the one, comment text in the other.
  EXPECT_EQ(CompareMeaning("(*a(*b*)cd*)", "(*a(*b*)c d*)", flatWrap).verdict,
            MeaningVerdict::Differs);
  // With nesting, "cd" is still inside the outer comment, so the blank that splits it is dropped
  // like other comment whitespace. In the flat reading above, the same blank turns one word of
  // code into two.
  EXPECT_EQ(CompareMeaning("(*a(*b*)cd*)", "(*a(*b*)c d*)", nestedWrap).verdict,
            MeaningVerdict::Same);
}

// A string constant joined from literals by "+" is the constant of the joined text only in
// Borland Pascal: under {$H+} a constant of more than 255 characters is an AnsiString, and
// parts of it are ShortStrings, so the wrap allowances join literals there alone.
TEST(TokenComparison, JoinsLiteralsOnlyInBorlandPascal) {
  // The same pair runs through five dialects with the allowance switched on each time, so the
  // dialect alone decides whether the two parts become 'abcdef'.
  for (Dialect dialect :
       {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
    MeaningResult result = CompareMeaning("s:='abcdef';", "s := 'abc'\r\n  + 'def';",
                                          TokenRules{.wrapAllowances = true, .dialect = dialect});
    EXPECT_EQ(result.verdict == MeaningVerdict::Same, dialect == Dialect::bp7)
        << DialectName(dialect) << ": " << result.detail;
  }
}

TEST(TokenComparison, JoinsOnlyStringsLinkedByPlus) {
  // The first "+" has a name on its left and stays. The second stands between two strings, so 'a'
  // and 'b'#13 become one constant, with the glued carriage return kept at its end. The last two
  // stand beside y and stay, which leaves 'c' on its own.
  LexResult result = LexPascal("x+'a'+'b'#13+y+'c'", kWrap);
  EXPECT_EQ(Dump(result.tokens), "W(x) S(+) Str(ab<CR>) S(+) W(y) S(+) Str(c)");
}

}  // namespace
}  // namespace kempt::testing
