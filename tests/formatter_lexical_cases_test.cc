// One table of lexical cases that the three readers of the language must read alike: the
// format pass, the wrap pass's scanner and the proof's lexer. A divergence between them
// reaches users as a refused file, or as two passes that undo each other; here it fails a
// row instead.
//
// Each row states a reading of its source: what a '^' is, whether the source ends in code,
// a string, a comment or a directive, whether it ends inside assembler code, whether it
// ends after the end of the program. Each reader is asked in its own way: the format pass
// by the state it is left in after formatting the source, the wrap scanner by its queries
// (fed once by whole lines and once character by character), the proof's lexer by the
// canonical tokens it writes. A row is read in Borland Pascal unless it names another
// dialect (where comments nest).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/block_words.h"
#include "formatter/format.h"
#include "formatter/format_pass.h"
#include "formatter/formatter_state.h"
#include "formatter/wrap_scanner.h"
#include "keywords/dictionary.h"
#include "platform/byte_stream.h"
#include "proof/pascal_lexer.h"
#include "support/test_text.h"

namespace kempt {
namespace {

using testing::Visible;

using testing::Crlf;

/// What a row says about its source.
enum class Reading {
  // The source ends in a '^', maybe blanks or a comment, and a word: the caret is...
  Pointer,           // ... a pointer, and the word a name
  ControlCharacter,  // ... the start of a control character ^X, the word's letter its X
  // The source ends...
  InCode,
  InString,
  InComment,
  InDirective,
  InAsm,         // ... inside assembler code
  OutsideAsm,    // ... in code outside assembler code
  AfterProgram,  // ... after the "end." that ends the program
  InProgram,     // ... before the end of the program
  // The source is a block that ends in END, spelt in any way: it is...
  EndKeyword,  // ... the reserved word, which closes the block
  EndName,     // ... a name or the letters of a number, which leave the block open
};

std::string_view NameOf(Reading reading) {
  switch (reading) {
    case Reading::Pointer:
      return "a pointer";
    case Reading::ControlCharacter:
      return "a control character";
    case Reading::InCode:
      return "in code";
    case Reading::InString:
      return "in a string";
    case Reading::InComment:
      return "in a comment";
    case Reading::InDirective:
      return "in a directive";
    case Reading::InAsm:
      return "in assembler code";
    case Reading::OutsideAsm:
      return "outside assembler code";
    case Reading::AfterProgram:
      return "after the program";
    case Reading::InProgram:
      return "in the program";
    case Reading::EndKeyword:
      return "the reserved word END";
    case Reading::EndName:
      return "no reserved word";
  }
  return "?";
}

/// What a reader made of a row: a reading, or that it has no rule for the question.
struct Answer {
  bool asked = true;
  Reading reading = Reading::InCode;
};

constexpr Answer kNoRule{.asked = false};

bool AsksCaret(Reading r) {
  return r == Reading::Pointer || r == Reading::ControlCharacter;
}
bool AsksContext(Reading r) {
  return r == Reading::InCode || r == Reading::InString || r == Reading::InComment ||
         r == Reading::InDirective;
}
bool AsksAsm(Reading r) {
  return r == Reading::InAsm || r == Reading::OutsideAsm;
}
bool AsksEnd(Reading r) {
  return r == Reading::EndKeyword || r == Reading::EndName;
}

struct LexicalCase {
  const char* name;
  std::string source;  // "\n" line ends, given as CR LF
  Reading reading;
  Dialect dialect = Dialect::bp7;
};

// ---- The format pass: the state it is left in ----

/// The format pass over `text` with `structureBlocks`, its state left for the questions.
/// The text is followed by a blank: the pass leaves its last character to the writer,
/// unread by any rule.
struct FormatPassReader {
  bool structureBlocks = true;

  Answer Ask(const std::string& source, Reading question, Dialect dialect) const {
    static const KeywordDictionary kNoWords;
    FormatOptions options;
    options.convertKeywords = false;
    options.structureBlocks = structureBlocks;
    options.dialect = dialect;
    FormatterState state(options, kNoWords);
    std::string text = source + " ";
    MemorySource in(text);
    MemorySink out;
    state.Bind(in, out);
    FormatPass(state);
    state.Flush();
    if (AsksCaret(question)) {
      // The word after the caret: the X of ^X leaves Constant, a name Operand.
      if (state.tokenBefore == TokenBefore::Constant) return {.reading = Reading::ControlCharacter};
      if (state.tokenBefore == TokenBefore::Operand) return {.reading = Reading::Pointer};
      return {.reading = Reading::InCode};  // neither: shown as the failure
    }
    if (AsksContext(question)) {
      switch (state.lexState) {
        case LexState::Code:
          return {.reading = Reading::InCode};
        case LexState::QuoteString:
        case LexState::DoubleQuoteString:
          return {.reading = Reading::InString};
        case LexState::LineComment:
          return {.reading = Reading::InComment};
        case LexState::BraceComment:
        case LexState::ParenStarComment:
          // The format pass copies a directive as it copies a comment: it does not tell
          // them apart.
          return {.reading =
                      question == Reading::InDirective ? Reading::InDirective : Reading::InComment};
      }
    }
    if (AsksAsm(question)) {
      return {.reading = state.asmDepth != 0 ? Reading::InAsm : Reading::OutsideAsm};
    }
    if (AsksEnd(question) && structureBlocks) {
      // The keyword closes the block the source opens.
      return {.reading = state.blocks.blockDepth == 0 ? Reading::EndKeyword : Reading::EndName};
    }
    return kNoRule;  // the format pass does not know where the program ends
  }
};

// ---- The wrap scanner: its queries ----

Answer AskScanner(const WrapScanner& scanner, Reading question) {
  if (AsksCaret(question)) {
    // After the X of ^X the token before is Other; after a name, Operand.
    TokenBefore token = scanner.TokenBeforeNext();
    if (token == TokenBefore::Other) return {.reading = Reading::ControlCharacter};
    if (token == TokenBefore::Operand) return {.reading = Reading::Pointer};
    return {.reading = Reading::InCode};
  }
  if (AsksContext(question)) {
    if (scanner.InLiteral()) return {.reading = Reading::InString};
    if (scanner.InDirective()) return {.reading = Reading::InDirective};
    if (scanner.InComment()) return {.reading = Reading::InComment};
    return {.reading = Reading::InCode};
  }
  if (AsksAsm(question)) {
    return {.reading = scanner.InAsm() ? Reading::InAsm : Reading::OutsideAsm};
  }
  return {.reading = scanner.AfterProgram() ? Reading::AfterProgram : Reading::InProgram};
}

/// The text a reader is given for `question`: an END that is the reserved word makes the
/// point after it the end of the program.
std::string Probed(const std::string& source, Reading question) {
  return AsksEnd(question) ? source + "." : source;
}

/// The answer for `question` from the scanner's answer whether the program has ended.
Answer EndFromAfterProgram(Answer afterProgram) {
  return {.reading = afterProgram.reading == Reading::AfterProgram ? Reading::EndKeyword
                                                                   : Reading::EndName};
}

/// The scanner given the source as whole lines, as the wrap pass gives the lines it copies.
Answer AskScannerByLines(const std::string& source, Reading question, Dialect dialect) {
  WrapScanner scanner(CommentsNest(dialect));
  scanner.TakeLines(Probed(source, question), 0);
  if (AsksEnd(question)) return EndFromAfterProgram(AskScanner(scanner, Reading::InProgram));
  return AskScanner(scanner, question);
}

/// The scanner given one character at a time, as the wrap pass gives a line it may break.
Answer AskScannerByCharacters(const std::string& given, Reading question, Dialect dialect) {
  WrapScanner scanner(CommentsNest(dialect));
  std::string source = Probed(given, question);
  for (std::size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r') scanner.EndLine();
      continue;
    }
    scanner.Take(c, i + 1 < source.size() ? source[i + 1] : 0);
  }
  if (AsksEnd(question)) return EndFromAfterProgram(AskScanner(scanner, Reading::InProgram));
  return AskScanner(scanner, question);
}

// ---- The proof's lexer: its canonical tokens ----

struct CanonicalToken {
  char kind;
  std::string content;
};

/// Whether the comment or directive `text` (its opener first) has been closed by its last
/// byte, where comments nest when `nests`: each '{' inside a brace comment, and each "(*"
/// inside a paren-star one that no ')' follows, needs a closer of its own.
bool ClosedAtItsEnd(std::string_view text, bool nests) {
  bool brace = text.starts_with("{");
  std::size_t depth = 0;
  for (std::size_t i = brace ? 1 : 2; i < text.size(); ++i) {
    char c = text[i];
    bool closes = brace ? c == '}' : c == ')' && text[i - 1] == '*' && i >= 3;
    if (closes && depth == 0) return i + 1 == text.size();
    if (closes) --depth;
    bool opens =
        brace ? c == '{'
              : c == '*' && text[i - 1] == '(' && (i + 1 == text.size() || text[i + 1] != ')');
    if (nests && opens) ++depth;
  }
  return false;
}

/// Whether the last token is a comment or a directive not closed yet, whose tabs and line
/// ends are written as they are. A line comment (no row has a tab in one) holds no line end:
/// a byte 9 after it is the token of the line end in assembler code.
bool InComment(const std::vector<CanonicalToken>& tokens, bool nests) {
  if (tokens.empty()) return false;
  const CanonicalToken& last = tokens.back();
  if (last.kind != kCommentToken && last.kind != kDirectiveToken) return false;
  std::string_view text = last.content;
  if (text.starts_with("//")) return false;
  return !ClosedAtItsEnd(text, nests);  // "(*)" is open
}

/// The canonical stream of `text` read in `dialect`, cut into its tokens.
std::vector<CanonicalToken> Lex(const std::string& text, Dialect dialect) {
  PascalLexer lexer(std::string_view(text), TokenRules{.dialect = dialect});
  std::string stream;
  for (std::string_view chunk = lexer.Fill(); !chunk.empty(); chunk = lexer.Fill()) {
    stream += chunk;
  }
  std::vector<CanonicalToken> tokens;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    char b = stream[i];
    if (b == kEscape && i + 1 < stream.size()) {
      tokens.back().content += static_cast<char>(stream[++i] - 0x40);
    } else if (static_cast<unsigned char>(b) < kEscape &&
               !(InComment(tokens, CommentsNest(dialect)) && (b == '\t' || b == '\n'))) {
      tokens.push_back({b, ""});
    } else {
      tokens.back().content += b;
    }
  }
  return tokens;
}

Answer AskProof(const std::string& source, Reading question, Dialect dialect) {
  if (AsksCaret(question)) {
    // A pointer is a symbol '^' with the name after it; ^X is a character of a string.
    std::vector<CanonicalToken> tokens = Lex(source, dialect);
    if (tokens.empty()) return {.reading = Reading::InCode};
    const CanonicalToken& last = tokens.back();
    if (last.kind == kStringToken) return {.reading = Reading::ControlCharacter};
    bool pointer = last.kind == kWordToken && tokens.size() >= 2 &&
                   tokens[tokens.size() - 2].kind == kSymbolToken &&
                   tokens[tokens.size() - 2].content == "^";
    return {.reading = pointer ? Reading::Pointer : Reading::InCode};
  }
  if (AsksContext(question)) {
    // A name after the source is a token of its own only in code.
    std::vector<CanonicalToken> tokens = Lex(source + " Zq", dialect);
    const CanonicalToken& last = tokens.back();
    switch (last.kind) {
      case kWordToken:
        return {.reading = last.content == "ZQ" ? Reading::InCode : Reading::InString};
      case kStringToken:
      case kQuotedToken:
      case kUnclosedToken:
        return {.reading = Reading::InString};
      case kCommentToken:
        return {.reading = Reading::InComment};
      case kDirectiveToken:
        return {.reading = Reading::InDirective};
      default:
        return {.reading = Reading::InCode};
    }
  }
  if (AsksAsm(question)) {
    // Inside assembler code a line end is a token.
    std::vector<CanonicalToken> tokens = Lex(source + "\r\nZq", dialect);
    bool lineEnd = tokens.size() >= 2 && tokens[tokens.size() - 2].kind == kLineEndToken;
    return {.reading = lineEnd ? Reading::InAsm : Reading::OutsideAsm};
  }
  // The end of the program is marked by a token of its own.
  std::vector<CanonicalToken> tokens = Lex(Probed(source, question) + " Zq", dialect);
  bool after = std::any_of(tokens.begin(), tokens.end(), [](const CanonicalToken& token) {
    return token.kind == kAfterProgramToken;
  });
  if (AsksEnd(question)) return {.reading = after ? Reading::EndKeyword : Reading::EndName};
  return {.reading = after ? Reading::AfterProgram : Reading::InProgram};
}

// ---- The table ----

const std::vector<LexicalCase>& Cases() {
  static const std::vector<LexicalCase> cases = {
      // What the token before a caret makes of it.
      {"after a name", "x:=p^Q", Reading::Pointer},
      {"after a pointer", "x:=p^^Q", Reading::Pointer},
      {"after ')'", "x:=f(y)^Q", Reading::Pointer},
      {"after ']'", "x:=a[1]^Q", Reading::Pointer},
      {"after nil, no reserved word", "x:=nil^Q", Reading::Pointer},
      {"after an operator", "x:=^Q", Reading::ControlCharacter},
      {"after a reserved word", "case c of ^Q", Reading::ControlCharacter},
      {"after a string", "x:='a'^Q", Reading::ControlCharacter},
      {"after a character code", "x:=#13^Q", Reading::ControlCharacter},
      {"a comment between leaves the token before", "x:=p {c} ^Q", Reading::Pointer},
      {"a (* *) comment between", "x:=p (*c*) ^Q", Reading::Pointer},
      {"a line end between", "x:=p\n^Q", Reading::Pointer},
      {"a longer word after it is a pointer type", "type P=^Integer", Reading::Pointer},
      {"a letter after '=' is X", "if c=^Q", Reading::ControlCharacter},
      // The second caret shows what the first was: a pointer, not the control character of
      // a blank.
      // After '=' a '^' and a blank are the constant of the blank in an expression; in a type
      // a pointer, which that reading writes as it stands.
      {"a blank after '=' is the constant of the blank", "x:=s = ^ ^Q", Reading::ControlCharacter},
      {"a blank after ':' makes a pointer type", "var p: ^ ^Q", Reading::Pointer},
      {"a tab after ':' makes a pointer type", "var p: ^\t^Q", Reading::Pointer},
      {"after ':=' a letter is X", "x:= ^Q", Reading::ControlCharacter},
      // Numbers, and the digits glued to words.
      {"a digit after an operator begins a number", "x:=1^Q", Reading::ControlCharacter},
      {"a digit after a blank begins a number", "x:= 12 ^Q", Reading::ControlCharacter},
      {"a digit at a line start begins a number", "x:=\n12^Q", Reading::ControlCharacter},
      {"digits after a name continue it", "x:=x1^Q", Reading::Pointer},
      {"digits after a reserved word make a name", "x:=Label1^Q", Reading::Pointer},
      {"a name of a reserved word and digits, a blank", "x:=Do2 ^Q", Reading::Pointer},
      {"a name of a reserved word and digits, a line end", "x:=Set1\n^Q", Reading::Pointer},
      {"a name of a reserved word and digits, a comment", "x:=Label1{c}^Q", Reading::Pointer},
      {"a form feed between leaves the token before", "x:=p\f^Q", Reading::Pointer},
      {"a form feed after a reserved word", "case c of\f^Q", Reading::ControlCharacter},
      {"a ')' after ^* is code", "x:=(^*)^Q", Reading::Pointer},
      {"the letter of ^A does not join a reserved word after it", "x:=^Ato^Q",
       Reading::ControlCharacter},
      {"nor a name after it", "x:=^Atom^Q", Reading::Pointer},
      {"letters after a number continue it", "x:=1end^Q", Reading::ControlCharacter},
      {"the letters of a hexadecimal number", "x:=$1F^Q", Reading::ControlCharacter},
      {"a word after a character code stands alone", "x:=#13x^Q", Reading::Pointer},
      {"a reserved word after a character code", "x:=#13end^Q", Reading::ControlCharacter},
      {"a reserved word after ^1", "x:=^1end^Q", Reading::ControlCharacter},
      // '&', '@' and '$' in front of a word.
      {"END after '&' is a name", "x:=&end^Q", Reading::Pointer},
      {"END after '@' is a name", "x:=@end^Q", Reading::Pointer},
      {"a name after '@'", "x:=@Result^Q", Reading::Pointer},
      {"END after '$' is a number", "x:=$end^Q", Reading::ControlCharacter},
      {"END alone is the reserved word", "x:=end^Q", Reading::ControlCharacter},
      // Which END closes a block.
      {"END", "begin x:=1; end", Reading::EndKeyword},
      {"END in any letter case", "begin x:=1; eNd", Reading::EndKeyword},
      {"END after '&' is a name", "begin x:=&end", Reading::EndName},
      {"END after '@' is a name", "begin x:=@end", Reading::EndName},
      {"END after '$' is a number", "begin x:=$end", Reading::EndName},
      {"END after digits is a number", "begin x:=1end", Reading::EndName},
      {"END with letters before it is a name", "begin x:=xend", Reading::EndName},
      {"END after a character code", "begin x:=#13end", Reading::EndKeyword},
      {"END after ^1", "begin x:=^1end", Reading::EndKeyword},
      {"END after ^$", "begin x:=^$end", Reading::EndKeyword},
      {"END after ^@", "begin x:=^@end", Reading::EndKeyword},
      {"END after ^12 is a number's letters", "begin x:=^12end", Reading::EndName},
      {"END after a string", "begin x:='a'end", Reading::EndKeyword},
      {"END after a comment", "begin x:=1{c}end", Reading::EndKeyword},
      {"END in a comment", "begin x:=1{end}", Reading::EndName},
      {"END in a string", "begin x:='end'", Reading::EndName},
      // Strings.
      {"an open string", "x:='abc", Reading::InString},
      {"a closed string", "x:='abc'", Reading::InCode},
      {"a doubled quote stays inside", "x:='it''s", Reading::InString},
      {"a doubled quote at the end", "x:='a''", Reading::InString},
      {"a brace inside a string opens nothing", "x:='{'", Reading::InCode},
      {"(* inside a string opens nothing", "x:='(*'", Reading::InCode},
      {"a double-quoted text", "x:=\"abc", Reading::InString},
      {"after the program a string ends at its line end", "begin end.\nx:='abc\nd",
       Reading::InCode},
      {"and a double-quoted text", "begin end.\nx:=\"abc\nd", Reading::InCode},
      // Comments and directives.
      {"an open brace comment", "x:={abc", Reading::InComment},
      {"a closed brace comment", "x:={abc}", Reading::InCode},
      {"an open (* comment", "x:=(*abc*", Reading::InComment},
      {"a closed (* comment", "x:=(*abc*)", Reading::InCode},
      {"(*) opens and does not close", "x:=(*)", Reading::InComment},
      {"')' alone closes no (* comment", "x:=(*abc)", Reading::InComment},
      {"a brace closes no (* comment", "x:=(*}", Reading::InComment},
      {"(* inside braces opens nothing", "x:={(*}", Reading::InCode},
      {"a brace comment after a string", "x:='a'{", Reading::InComment},
      {"a directive", "x:={$I abc", Reading::InDirective},
      {"a (*$ directive", "x:=(*$I abc", Reading::InDirective},
      {"a blank before the '$' makes a comment", "x:={ $I abc", Reading::InComment},
      // A caret before "(*": in a type a pointer and a comment; a constant ^( is never
      // followed by a '*'.
      {"^(* after ':' opens a comment", "var p: ^(*c", Reading::InComment},
      {"^(* after 'of' opens a comment", "var p: array[1..2] of ^(*c", Reading::InComment},
      {"^(*$ after '=' opens a directive", "type P = ^(*$IFNDEF X", Reading::InDirective},
      {"a comment after ^( closes", "var p: ^(*far*)", Reading::InCode},
      {"of^{ glued opens a directive", "var v: array[1..2] of^{$R+", Reading::InDirective},
      {"a brace after '=' in a type opens a comment", "type P = ^{c", Reading::InComment},
      {"^( alone is a constant", "x:=^('", Reading::InString},
      {"a type's pointer and a brace holding a quote", "var p: ^{'}", Reading::InCode},
      {"the X of ^ and a double quote", "x:=^ ^\"", Reading::InCode},
      {"a comment over lines", "x:={a\nb", Reading::InComment},
      // Assembler code and the END that closes it.
      {"ASM opens assembler code", "begin asm", Reading::InAsm},
      {"END closes it", "begin asm end", Reading::OutsideAsm},
      {"END on its own line", "begin asm\nmov ax,1\nend", Reading::OutsideAsm},
      {"END after '&' is a name in assembler code", "begin asm mov ax,&end", Reading::InAsm},
      {"END after '@' is a label", "begin asm jmp @end", Reading::InAsm},
      {"END after '@@' is a label", "begin asm jmp @@end", Reading::InAsm},
      {"END after '$' is a number", "begin asm dw $end", Reading::InAsm},
      {"END after digits is a number", "begin asm mov ax,1end", Reading::InAsm},
      {"END with a digit behind it is a name", "begin asm mov ax,end1", Reading::InAsm},
      {"END after a character code", "begin asm db #13end", Reading::OutsideAsm},
      {"END in a comment", "begin asm {end}", Reading::InAsm},
      {"END in a (* comment", "begin asm (*end*)", Reading::InAsm},
      {"END in a string", "begin asm db 'end'", Reading::InAsm},
      {"ASM with a digit behind it is a name", "x:=asm1", Reading::OutsideAsm},
      {"ASM after '&' is a name", "x:=&asm", Reading::OutsideAsm},
      {"ASM after '@' is a name", "x:=@asm", Reading::OutsideAsm},
      {"ASM in any letter case", "begin AsM", Reading::InAsm},
      // The end of the program, and the conditional directives around it.
      {"end. ends the program", "begin end.", Reading::AfterProgram},
      {"a blank before the point", "begin end .", Reading::AfterProgram},
      {"a comment before the point", "begin end {c}.", Reading::AfterProgram},
      {"a ';' before the point", "begin end;.", Reading::InProgram},
      {"END without a point", "begin end", Reading::InProgram},
      {"&end. is a name and a point", "x:=&end.", Reading::InProgram},
      {"inside {$IFDEF}", "{$IFDEF A}begin end.", Reading::InProgram},
      {"after {$ENDIF}", "{$IFDEF A}{$ENDIF}begin end.", Reading::AfterProgram},
      {"inside {$IFNDEF} and {$ELSE}", "{$IFNDEF A}{$ELSE}begin end.", Reading::InProgram},
      {"inside {$IFOPT}", "{$IFOPT R+}begin end.", Reading::InProgram},
      {"inside {$IF}", "{$IF A}begin end.", Reading::InProgram},
      {"after {$IFEND}", "{$IF A}{$IFEND}begin end.", Reading::AfterProgram},
      {"inside (*$IFDEF*)", "(*$IFDEF A*)begin end.", Reading::InProgram},
      {"a comment is no conditional", "{ $IFDEF A}begin end.", Reading::AfterProgram},
      {"a longer name is no conditional", "{$IFDEFA}begin end.", Reading::AfterProgram},
      {"{$ENDIF} with none open", "{$ENDIF}begin end.", Reading::AfterProgram},
      {"a conditional in lower case", "{$ifdef A}begin end.", Reading::InProgram},
      // A comment to the end of the line, in every dialect: nothing in it opens a string, a
      // comment or a directive, or ends the program.
      {"a line comment", "x:=1 // it's", Reading::InComment},
      {"a line comment at the start", "// x", Reading::InComment},
      {"a quote in it opens no string", "x:=1 // it's\ny:=2", Reading::InCode},
      {"a brace in it opens no comment", "x:=1 // {\ny:=2", Reading::InCode},
      {"(* in it opens no comment", "x:=1 //(*\ny:=2", Reading::InCode},
      {"a directive in it is none", "x:=1 // {$I a\ny:=2", Reading::InCode},
      {"it ends at its line end", "x:=1 // c\ny:='a", Reading::InString},
      {"a line comment in a line comment", "x:=1 // a // b\ny:=2", Reading::InCode},
      {"one '/' is a division", "x:=a/ {c", Reading::InComment},
      {"'/' and a blank and '/'", "x:=a/ /b", Reading::InCode},
      {"// in a brace comment opens nothing", "x:={ // }y", Reading::InCode},
      {"// in a (* comment opens nothing", "x:=(* // *)y", Reading::InCode},
      {"// in a string opens nothing", "x:='//'", Reading::InCode},
      {"// in a string that goes on", "x:='// it''s", Reading::InString},
      {"// after a comment", "x:={c}// it's", Reading::InComment},
      {"// after a string", "x:='a'// it's", Reading::InComment},
      {"a line comment leaves the token before", "x:=p // c\n^Q", Reading::Pointer},
      {"after an operator and a line comment", "x:= // c\n^Q", Reading::ControlCharacter},
      {"after ^/ the next '/' is a division", "x:=^//a^Q", Reading::Pointer},
      {"END in a line comment", "begin x:=1 // end", Reading::EndName},
      {"END before a line comment", "begin x:=1; end // c\n", Reading::EndKeyword},
      {"a line comment before the point", "begin end // c\n.", Reading::AfterProgram},
      {"a conditional in a line comment", "//{$IFDEF A}\nbegin end.", Reading::AfterProgram},
      {"a line comment in assembler code", "begin asm mov ax,1 // end", Reading::InAsm},
      {"and the END after it", "begin asm mov ax,1 // c\nend", Reading::OutsideAsm},
      // The operators of other dialects, and what follows them.
      {"after '+='", "x+=^Q", Reading::ControlCharacter},
      {"after '-='", "x-= ^Q", Reading::ControlCharacter},
      {"after '*='", "x*=^Q", Reading::ControlCharacter},
      {"after '/='", "x/=^Q", Reading::ControlCharacter},
      {"after '**'", "x:=a**^Q", Reading::ControlCharacter},
      {"after '<<'", "x:=a<<^Q", Reading::ControlCharacter},
      {"after '><'", "x:=a><^Q", Reading::ControlCharacter},
      {"(** still opens a comment", "x:=a(**b", Reading::InComment},
      {"**) still closes one", "x:=(*a**)b", Reading::InCode},
      // Names and numbers of other dialects.
      {"a name escaped with '&'", "x:=&Type^Q", Reading::Pointer},
      {"'&' and a reserved word", "x:=&begin^Q", Reading::Pointer},
      {"an octal number", "x:=&17^Q", Reading::ControlCharacter},
      {"a binary number", "x:=%0101^Q", Reading::ControlCharacter},
      {"BEGIN after '&' opens no block", "begin x:=&begin; end", Reading::EndKeyword},
      {"CASE after '&' opens no block", "begin x:=&case; end", Reading::EndKeyword},
      {"a word with digits after a reserved word's letters", "begin case0:=1; end",
       Reading::EndKeyword},
      {"and with END's", "begin x:=end2", Reading::EndName},
      {"and with '_'", "begin x:=end_", Reading::EndName},
      {"'_' before END", "begin x:=_end", Reading::EndName},
      {"digits inside a name", "begin x:=a1end", Reading::EndName},
      {"a name of a reserved word and '_'", "begin case_1:=1; end", Reading::EndKeyword},
      // Comments that nest, in Free Pascal's fpc and objfpc modes.
      {"a brace comment in a brace comment", "x:={a{b}c", Reading::InComment, Dialect::objfpc},
      {"and in fpc", "x:={a{b}c", Reading::InComment, Dialect::fpc},
      {"closed", "x:={a{b}c}", Reading::InCode, Dialect::objfpc},
      {"not in Borland Pascal", "x:={a{b}c", Reading::InCode},
      {"nor in tp", "x:={a{b}c", Reading::InCode, Dialect::tp},
      {"nor in delphi", "x:={a{b}c", Reading::InCode, Dialect::delphi},
      {"two levels", "x:={a{{b}}c", Reading::InComment, Dialect::objfpc},
      {"over lines", "x:={a\n{b}\nc", Reading::InComment, Dialect::objfpc},
      {"a (* comment in a (* comment", "x:=(*a(*b*)c", Reading::InComment, Dialect::objfpc},
      {"closed too", "x:=(*a(*b*)c*)", Reading::InCode, Dialect::objfpc},
      {"not in Borland Pascal either", "x:=(*a(*b*)c", Reading::InCode},
      {"nor in delphi either", "x:=(*a(*b*)c", Reading::InCode, Dialect::delphi},
      {"(** opens one inside", "x:=(*a(**)c", Reading::InComment, Dialect::objfpc},
      {"(*) inside closes", "x:=(*a(*)c", Reading::InCode, Dialect::objfpc},
      {"(*) inside closes the inner one", "x:=(*a(*b(*)c", Reading::InComment, Dialect::objfpc},
      {"(*) still opens at the start", "x:=(*)a", Reading::InComment, Dialect::objfpc},
      {"'(' and '*' on two lines open nothing", "x:=(*a(\n*b*)c", Reading::InCode, Dialect::objfpc},
      {"(*( (* opens two", "x:=(*a(*(*b*)*)c", Reading::InComment, Dialect::objfpc},
      {"a brace in (* does not nest", "x:=(*a{b*)c", Reading::InCode, Dialect::objfpc},
      {"(* in a brace does not nest", "x:={a(*b}c", Reading::InCode, Dialect::objfpc},
      {"a quote in a nested comment", "x:={a{'}b'}c", Reading::InCode, Dialect::objfpc},
      {"a quote in a nested comment that goes on", "x:={a{'}'c", Reading::InComment,
       Dialect::objfpc},
      {"a line comment in a nested comment", "x:={a{//}\nb", Reading::InComment, Dialect::objfpc},
      {"a brace directive nests", "x:={$I a{b}c", Reading::InDirective, Dialect::objfpc},
      {"and closes", "x:={$I a{b}c}y", Reading::InCode, Dialect::objfpc},
      {"a (*$ directive nests", "x:=(*$I a(*b*)c", Reading::InDirective, Dialect::objfpc},
      {"END in a nested comment", "begin x:=1{a{b}end}", Reading::EndName, Dialect::objfpc},
      {"END after the first closer in Borland Pascal", "begin x:=1{a{b}end", Reading::EndKeyword},
      {"a caret after a nested comment", "x:=p{a{b}c}^Q", Reading::Pointer, Dialect::objfpc},
      {"a type's pointer and a nested brace", "type P=^{a{b}c", Reading::InComment,
       Dialect::objfpc},
  };
  return cases;
}

struct Reader {
  const char* name;
  Answer (*ask)(const std::string& source, Reading question, Dialect dialect);
};

Answer AskFormatPass(const std::string& source, Reading question, Dialect dialect) {
  return FormatPassReader{.structureBlocks = true}.Ask(source, question, dialect);
}

Answer AskFormatPassWithoutBlocks(const std::string& source, Reading question, Dialect dialect) {
  return FormatPassReader{.structureBlocks = false}.Ask(source, question, dialect);
}

const Reader kReaders[] = {
    {"the format pass", AskFormatPass},
    {"the format pass without block structure", AskFormatPassWithoutBlocks},
    {"the wrap scanner, by lines", AskScannerByLines},
    {"the wrap scanner, by characters", AskScannerByCharacters},
    {"the proof's lexer", AskProof},
};

TEST(LexicalCases, EveryReaderReadsEveryCaseAlike) {
  for (const LexicalCase& c : Cases()) {
    std::string source = Crlf(c.source);
    for (const Reader& reader : kReaders) {
      Answer answer = reader.ask(source, c.reading, c.dialect);
      if (!answer.asked) continue;
      EXPECT_EQ(NameOf(answer.reading), NameOf(c.reading))
          << c.name << ": " << reader.name << " over \"" << Visible(source) << "\" in "
          << DialectName(c.dialect);
    }
  }
}

// The formatter and the proof each keep their own list of the reserved words (a caret after
// one of them starts a control character); the two lists must hold the same words.
TEST(LexicalCases, TheFormatterAndTheProofKnowTheSameReservedWords) {
  std::vector<std::string_view> formatter;
  for (const BlockWord& word : kBlockWords) formatter.push_back(word.text);
  std::sort(formatter.begin(), formatter.end());
  std::vector<std::string_view> proof(kPascalReservedWords.begin(), kPascalReservedWords.end());
  std::sort(proof.begin(), proof.end());
  EXPECT_EQ(formatter, proof);
}

}  // namespace
}  // namespace kempt
