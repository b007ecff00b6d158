// The cursor at which every token of code starts, through the lexer's interface: each kind of
// token it reads, or hands to a state of its own, gives the same canonical bytes, note, token
// log and text after the end mark wherever the token falls: in a text in memory, at every
// small read size, at each byte of the edge of the input block (where the cursor stops for a
// refill), and at each byte of the edge of the output chunk (where it stops for room).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "proof/lexer_tables.h"
#include "proof/pascal_lexer.h"
#include "support/stream_doubles.h"

namespace kempt {
namespace {

// Everything the lexer tells about a text.
struct Lexed {
  std::string stream;
  std::vector<TokenStart> log;
  std::string note;
  std::string tail;
};

Lexed Lex(PascalLexer& lexer) {
  Lexed lexed;
  lexer.LogTokens(&lexed.log);
  for (std::string_view chunk = lexer.Fill(); !chunk.empty(); chunk = lexer.Fill()) {
    lexed.stream += chunk;
  }
  lexed.note = lexer.note();
  char buffer[7];
  for (std::size_t n = lexer.ReadTail(buffer, sizeof buffer); n > 0;
       n = lexer.ReadTail(buffer, sizeof buffer)) {
    lexed.tail.append(buffer, n);
  }
  return lexed;
}

Lexed LexInMemory(std::string_view text, const TokenRules& rules) {
  PascalLexer lexer(text, rules);
  return Lex(lexer);
}

Lexed LexInReads(std::string_view text, std::size_t step, const TokenRules& rules) {
  testing::ChunkedSource source(std::string(text), step);
  PascalLexer lexer(source, rules);
  return Lex(lexer);
}

// The canonical stream in a form to read: each token as its kind and its content, escaped
// bytes restored and shown in hex ("Str(<1B>)").
std::string Readable(std::string_view stream) {
  static const char* const kNames[] = {"?", "W", "N",  "Str", "Q", "U", "C",
                                       "D", "S", "LE", "A",   "J", "R"};
  std::string out;
  bool open = false;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    char c = stream[i];
    if (c >= kWordToken && c <= kRawToken) {
      if (open) out += ") ";
      out += kNames[static_cast<int>(c)];
      out += '(';
      open = true;
      continue;
    }
    if (c == kEscape && i + 1 < stream.size()) c = static_cast<char>(stream[++i] - 0x40);
    if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  if (open) out += ')';
  return out;
}

// The log of a text placed after a prefix, as if the text stood alone: the prefix's tokens
// left out, offsets counted from the text's first byte and its first canonical byte.
std::vector<TokenStart> LogAfter(const Lexed& lexed, std::size_t prefixTokens,
                                 std::size_t prefixBytes, std::size_t prefixCanonical) {
  std::vector<TokenStart> log(lexed.log.begin() + static_cast<std::ptrdiff_t>(prefixTokens),
                              lexed.log.end());
  for (TokenStart& start : log) {
    start.raw -= prefixBytes;
    start.canonical -= prefixCanonical;
  }
  return log;
}

std::string Describe(const std::vector<TokenStart>& log) {
  std::string out;
  for (const TokenStart& start : log) {
    out += std::to_string(static_cast<int>(start.kind)) + "@" + std::to_string(start.raw) + "/" +
           std::to_string(start.canonical) + ":" + std::to_string(start.line) + " ";
  }
  return out;
}

struct CursorCase {
  const char* name;
  std::string text;
  bool wrap;
  std::string tokens;  // Readable() of the canonical stream
  std::string note;
};

const std::vector<CursorCase>& Cases() {
  static const std::vector<CursorCase> cases = {
      {"words", "Name_1 x", false, "W(NAME_1) W(X)", ""},
      {"decimal integers, long ones copied eight bytes at a time", "7 12345678901234567;", false,
       "N(7) N(12345678901234567) S(;)", ""},
      {"numbers read on in their states", "1.5e-3 0FFh 1..2 1to", false,
       "N(1.5E-3) N(0FFH) N(1) S(..) N(2) N(1TO)", ""},
      {"runs of blanks and tabs", "a                    b\t \tc", false, "W(A) W(B) W(C)", ""},
      {"line ends, a token only in asm", "x\r\ny asm\r\nmov\r\rnop\nend\n z", false,
       "W(X) W(Y) W(ASM) LE() W(MOV) LE() W(NOP) LE() W(END) W(Z)", ""},
      {"symbols of two bytes", "a:=b<>c<=d>=e..f(.g.)<<>>", false,
       "W(A) S(:=) W(B) S(<>) W(C) S(<=) W(D) S(>=) W(E) S(..) W(F) S((.) W(G) S(.)) S(<<) "
       "S(>>)",
       ""},
      {"another dialect's operators", "a+=1;b**2", false, "W(A) S(+=) N(1) S(;) W(B) S(**) N(2)",
       "line 1: += in code"},
      {"the end of the program, and code after it", "end.\n a 'N'", false,
       "W(END) S(.) A() W(A) Str(N)", ""},
      {"an end. inside a conditional", "{$IFDEF a}end.{$ENDIF} x", false,
       "D({$IFDEF a}) W(END) S(.) D({$ENDIF}) W(X)", ""},
      {"carets: a pointer, a control character, a symbol in asm", "p^ :=^M; asm ^ end", false,
       "W(P) S(^) S(:=) Str(<0D>) S(;) W(ASM) S(^) W(END)", ""},
      {"carets in types, constants of any byte, a pointer after a form feed",
       "type P=^(*c*)T;var v:^{x}B;begin c:=^ ^A+'x'^\n;d\f^.e end", false,
       "W(TYPE) W(P) S(=) S(^) C((*c*)) W(T) S(;) W(VAR) W(V) S(:) S(^) C({x}) W(B) S(;) "
       "W(BEGIN) W(C) S(:=) Str(`<01>) S(+) Str(xJ) S(;) W(D) S(^) S(.) W(E) W(END)",
       ""},
      {"the rest of the text as it stands after a branch and a caret",
       "{$IFDEF a}x{$ENDIF}^-\r\n y\x1Az", false, "D({$IFDEF a}) W(X) D({$ENDIF}) R(^-<0D><0A> y)",
       ""},
      {"comments and directives", "{c}(*c*){$R+}(*$I x*)", false,
       "C({c}) C((*c*)) D({$R+}) D((*$I x*))", ""},
      {"a line comment", "x // c\ny", false, "W(X) C(// c) W(Y)", "line 1: // in code"},
      {"string constants and assembler text", "'it''s'#13^[ \"q\"", false,
       "Str(it's<0D><1B>) Q(\"q\")", ""},
      {"prefixed numbers and names", "$FF %101 &17 &name @@l @x", false,
       "N($FF) N(%101) N(&17) W(&NAME) W(@@L) W(@X)", "line 1: &name in code"},
      {"prefixes that stand alone", "$ % & @ #", false, "S($) S(%) S(&) S(@) S(#)", ""},
      {"a string joined by + under the wrap allowances", "'ab' + 'cd'[1]+x", true,
       "Str(abcd) J() S([) N(1) S(]) S(+) W(X)", ""},
      {"a byte escaped in a symbol",
       "a\x01"
       "b",
       false, "W(A) S(<01>) W(B)", ""},
      {"the end mark", "x\x1Ay", false, "W(X)", ""},
  };
  return cases;
}

void ExpectSameAsAlone(const CursorCase& c, const Lexed& alone, const Lexed& placed,
                       const std::string& prefixStream, std::size_t prefixTokens,
                       std::size_t prefixBytes, const std::string& where) {
  ASSERT_GE(placed.stream.size(), prefixStream.size()) << c.name << " " << where;
  EXPECT_EQ(Readable(placed.stream.substr(0, prefixStream.size())), Readable(prefixStream))
      << c.name << " " << where;
  EXPECT_EQ(Readable(placed.stream.substr(prefixStream.size())), Readable(alone.stream))
      << c.name << " " << where;
  EXPECT_EQ(placed.note, alone.note) << c.name << " " << where;
  EXPECT_EQ(placed.tail, alone.tail) << c.name << " " << where;
  ASSERT_GE(placed.log.size(), prefixTokens) << c.name << " " << where;
  EXPECT_EQ(Describe(LogAfter(placed, prefixTokens, prefixBytes, prefixStream.size())),
            Describe(alone.log))
      << c.name << " " << where;
}

TEST(CodeCursor, ReadsEachKindOfToken) {
  for (const CursorCase& c : Cases()) {
    const Lexed alone = LexInMemory(c.text, TokenRules{.wrapAllowances = c.wrap});
    EXPECT_EQ(Readable(alone.stream), c.tokens) << c.name;
    EXPECT_EQ(alone.note, c.note) << c.name;
  }
}

TEST(CodeCursor, GivesTheSameAtEveryReadSize) {
  for (const CursorCase& c : Cases()) {
    const TokenRules rules{.wrapAllowances = c.wrap};
    const Lexed alone = LexInMemory(c.text, rules);
    for (std::size_t step : {1, 2, 3, 4, 5, 7, 4093}) {
      ExpectSameAsAlone(c, alone, LexInReads(c.text, step, rules), "", 0, 0,
                        "in reads of " + std::to_string(step));
    }
  }
}

// Blanks before the text put each of its bytes in turn at the last bytes of the input block,
// where the cursor stops because fewer than kLookahead bytes are left, and past its end.
TEST(CodeCursor, GivesTheSameAtTheEdgeOfTheInputBlock) {
  for (const CursorCase& c : Cases()) {
    const TokenRules rules{.wrapAllowances = c.wrap};
    const Lexed alone = LexInMemory(c.text, rules);
    for (std::size_t before = 0; before <= c.text.size() + proof::kLookahead; ++before) {
      const std::string text = std::string(proof::kInputSize - before, ' ') + c.text;
      const std::string where = std::to_string(before) + " bytes before the block's end";
      ExpectSameAsAlone(c, alone, LexInMemory(text, rules), "", 0, text.size() - c.text.size(),
                        where + ", in memory");
      ExpectSameAsAlone(c, alone, LexInReads(text, text.size(), rules), "", 0,
                        text.size() - c.text.size(), where + ", read whole");
    }
  }
}

// Symbols before the text fill the output chunk up to a few bytes before the point from which
// no token starts in it, one byte further for each run; the text's tokens then go to the next
// chunk at each of their bytes in turn.
TEST(CodeCursor, GivesTheSameAtTheEdgeOfTheOutputChunk) {
  const std::size_t full = proof::kChunkSize - 2 * proof::kMargin;
  for (const CursorCase& c : Cases()) {
    const TokenRules rules{.wrapAllowances = c.wrap};
    const Lexed alone = LexInMemory(c.text, rules);
    for (std::size_t left = 0; left <= 3 * c.text.size() + 8; ++left) {
      // ";" writes two bytes and ":=" three, so that every distance to the edge is met.
      const std::size_t written = full - left;
      const std::size_t semicolons = written / 2 - (written % 2 == 1 ? 1 : 0);
      std::string prefix;
      std::string prefixStream;
      for (std::size_t i = 0; i < semicolons; ++i) {
        prefix += ';';
        prefixStream += {kSymbolToken, ';'};
      }
      if (written % 2 == 1) {
        prefix += ":= ";
        prefixStream += {kSymbolToken, ':', '='};
      }
      const std::size_t prefixTokens = semicolons + (written % 2 == 1 ? 1 : 0);
      const std::string text = prefix + c.text;
      const std::string where = std::to_string(left) + " bytes before the chunk's edge";
      ExpectSameAsAlone(c, alone, LexInMemory(text, rules), prefixStream, prefixTokens,
                        prefix.size(), where);
      ExpectSameAsAlone(c, alone, LexInReads(text, 4093, rules), prefixStream, prefixTokens,
                        prefix.size(), where + ", in reads of 4093");
    }
  }
}

}  // namespace
}  // namespace kempt
