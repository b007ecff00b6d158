// The wrap pass's scanner: where a break is allowed, what follows a string constant, and
// that the three ways of giving it text (whole lines, a line at a time, a character at a
// time) leave it knowing the same. How it reads carets, numbers, comments, assembler code
// and the end of the program is in the shared table of formatter_lexical_cases_test.cc.
#include "formatter/wrap_scanner.h"
#include "support/test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kempt {
namespace {

using testing::Crlf;

/// Gives `text` (CR LF line ends) a character at a time, as the wrap pass gives a line it
/// may break; `after` follows the last.
void TakeByCharacters(WrapScanner& scanner, std::string_view text, char after = 0) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') scanner.EndLine();
    if (c == '\r' || c == '\n') continue;
    scanner.Take(c, i + 1 < text.size() ? text[i + 1] : after);
  }
}

/// Gives each line of `text` to TakeText and each line end to EndLine.
void TakeByLines(WrapScanner& scanner, std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t cr = text.find('\r', start);
    std::size_t end = cr == std::string_view::npos ? text.size() : cr;
    scanner.TakeText(text.substr(start, end - start), end < text.size() ? '\r' : 0);
    if (cr == std::string_view::npos) break;
    scanner.EndLine();
    start = cr + 2;
  }
}

/// Everything the scanner can be asked, in one line.
std::string Knowledge(const WrapScanner& scanner) {
  std::string out;
  out += scanner.InString() ? "string " : "";
  out += scanner.InLiteral() ? "literal " : "";
  out += scanner.InComment() ? "comment " : "";
  out += scanner.InDirective() ? "directive " : "";
  out += scanner.InAsm() ? "asm " : "";
  out += scanner.AfterProgram() ? "after-program " : "";
  for (char next : {' ', '\'', '#', '^'}) {
    out += scanner.BreakAllowed(next) ? "" : std::string("no-break-before-") + next + " ";
  }
  out += "constant " + std::to_string(scanner.Constant());
  out += " token " + std::to_string(static_cast<int>(scanner.TokenBeforeNext()));
  return out;
}

TEST(WrapScanner, WholeLinesLinesAndCharactersLeaveItKnowingTheSame) {
  const std::vector<std::string> texts = {
      "program P;\nbegin\n  x := 'it''s' + #13#10 + ^M;\n  p^.next := nil;\nend.",
      "begin\n  asm\n    mov ax, &end\n    jmp @@end\n  end;\n  y := 1end;\nend.",
      "{$IFDEF A}\nbegin end.\n{$ENDIF}\nbegin\nend. 'after",
      "type P = ^ Integer; Q=^Q;\nvar c: Char = ^[; d := ^1end;",
      "x := {open\ncomment} (*and*) (* more *) y; z := \"text\";",
      "s := 'abc'[2] + 'de'.x + 'f'#13'g'(.1.) + Label1^ + x1^;",
      "p := f(x)^\nq := a[1]^\nr := x^\ns := (y)\nt := ']'\nu := z :\nv := z =",
      "x := $FF + $end^ + 1E5 + #13x^ + @end^ + &asm;\nasm1 := 2;",
      "a:=b;{$I inc}(*$IFOPT R+*)c:=d;(*$ENDIF*)end  {c} .",
  };
  for (const std::string& source : texts) {
    std::string text = Crlf(source);
    // At the end of every line, and in the middle of each.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      bool lineEnd = cut == text.size() || text[cut] == '\r';
      bool middle = cut + 1 < text.size() && text[cut + 1] == '\r';
      if (!lineEnd && !middle) continue;
      std::string_view head = std::string_view(text).substr(0, cut);
      WrapScanner lines, byLine, characters;
      lines.TakeLines(head, 0);
      TakeByLines(byLine, head);
      TakeByCharacters(characters, head);
      EXPECT_EQ(Knowledge(lines), Knowledge(characters)) << head;
      EXPECT_EQ(Knowledge(byLine), Knowledge(characters)) << head;
    }
  }
}

struct BreakCase {
  const char* name;
  std::string text;  // the line so far
  char next;         // what would stand after the break
  bool allowed;
};

TEST(WrapScanner, WhereABreakMayStand) {
  const std::vector<BreakCase> cases = {
      {"between tokens", "x := y", ' ', true},
      {"inside a string", "x := 'a b", ' ', true},
      {"inside a comment", "x := {a b", ' ', true},
      {"inside a directive", "{$I a", ' ', false},
      {"inside a (*$ directive", "(*$I a", ' ', false},
      {"inside a double-quoted text", "x := \"a", ' ', false},
      {"inside assembler code", "asm mov ax", ' ', false},
      {"after assembler code", "asm mov ax end", ' ', true},
      // A piece may end after an X that is a break character of its own (^- ^,).
      {"between ^X and a quote", "x := ^-", '\'', false},
      {"between ^X and #13", "x := ^,", '#', false},
      {"between ^X and another ^X", "x := ^-", '^', false},
      {"between ^X and a blank", "x := ^-", ' ', true},
      {"between a pointer and a quote", "x := p^", '\'', true},
  };
  for (const BreakCase& c : cases) {
    WrapScanner scanner;
    TakeByCharacters(scanner, c.text, c.next);
    EXPECT_EQ(scanner.BreakAllowed(c.next), c.allowed) << c.name << ": " << c.text;
  }
}

struct FollowCase {
  const char* name;
  std::string before;  // up to and inside the constant's first literal
  std::string after;   // the rest of the constant and what follows it
  Follow follow;
};

std::string_view NameOf(Follow follow) {
  switch (follow) {
    case Follow::Open:
      return "open";
    case Follow::Indexed:
      return "indexed";
    case Follow::NotIndexed:
      return "not indexed";
  }
  return "?";
}

TEST(WrapScanner, WhatFollowsAStringConstant) {
  const std::vector<FollowCase> cases = {
      {"an index", "x := 'ab", "c'[2];", Follow::Indexed},
      {"a point", "x := 'ab", "c'.y;", Follow::Indexed},
      {"(. as an index", "x := 'ab", "c'(.2.);", Follow::Indexed},
      {"an operator", "x := 'ab", "c' + y;", Follow::NotIndexed},
      {"a ';'", "x := 'ab", "c';", Follow::NotIndexed},
      {"glued parts belong to the constant", "x := 'ab", "c'#13'd'^M[2];", Follow::Indexed},
      {"comments and blanks between", "x := 'ab", "c' {c} (*d*) [2];", Follow::Indexed},
      {"not yet known", "x := 'ab", "c' ", Follow::Open},
      {"a doubled quote stays inside", "x := 'ab", "''c'[1]", Follow::Indexed},
  };
  for (const FollowCase& c : cases) {
    WrapScanner scanner;
    TakeByCharacters(scanner, c.before, c.after[0]);
    ASSERT_TRUE(scanner.InString()) << c.name;
    scanner.Watch();
    TakeByCharacters(scanner, c.after);
    EXPECT_EQ(NameOf(scanner.Watched()), NameOf(c.follow)) << c.name;
  }
}

TEST(WrapScanner, CountsStringConstantsNotTheirParts) {
  WrapScanner scanner;
  TakeByCharacters(scanner, "x := 'a'#13'b'^M; y := 'c' + 'd'");
  EXPECT_EQ(scanner.Constant(), 3u);
}

}  // namespace
}  // namespace kempt
