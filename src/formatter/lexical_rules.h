// The lexical facts both formatting passes read the text by: what the token before a '^'
// makes of it, what ':' and '=' leave for a '^' after them, where a number begins, which
// words glued to a prefix or to digits are names or the letters of a number, which words
// open and close assembler code, and which directives open and close a conditional. The
// format pass and the wrap pass follow the text in their own ways (the one byte by byte as
// it writes, the other in stretches it passes over); what they conclude comes from here.
//
// The proof's lexer reads the same language as a separate implementation, on purpose: it
// is the independent check. tests/formatter_lexical_cases_test.cc holds the table of cases
// that all three must read alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatter/char_classes.h"
#include "platform/dialect.h"

namespace kempt {

/// What the last token before a position makes of a '^' there. Blanks, tabs, line ends
/// and comments between them do not count.
enum class TokenBefore : std::uint8_t {
  Other,        // an operator, punctuation, a string or nothing: a '^' starts a control
                // character ^X
  Reserved,     // a reserved word: the same (one with a digit glued to it is a name, as
                // IsReservedWordBefore tells)
  Operand,      // an identifier (nil too), ')', ']' or a pointer '^': a '^' is a pointer
  Number,       // a number, which the letters and digits glued to it continue
  Declares,     // ':' (not ":="), which declarations write before a type: a '^'
                // followed by a blank, a tab or a brace comment there is the pointer of a
                // type (^ {$ifdef} PType); no expression has a '^' there
  Equals,       // '=' (not "<=" or ">="), before a type or in an expression: a '^'
                // followed by a brace is a type's pointer and a comment, or the constant
                // ^{, which are written alike; a '^' followed by a blank or a tab is read as
                // the constant of the blank (if s = ^ ^[), which keeps a type as it is too
  Constant,     // a control character ^X whose X is the last character taken
  CaretLetter,  // a '^' that starts ^X with a letter as X, unless the letter begins a
                // longer word (the pointer type ^Integer): the word scan decides. What
                // follows such a word reads as after its letters but the first: in code
                // the compiler takes ^A and the word "to" in ^Ato^[, and in a type
                // nothing that reading changes (a '^') follows the name
  Word,         // a word not looked up yet, Reserved or Operand: the wrap pass looks up
                // only the word that a '^' follows
  Of,           // the reserved word OF, before a type (array[1..2] of ^{$R+}T) or the
                // labels of a case: a '^' followed by a brace is read as after '='
  CaretBrace,   // inside the brace comment that a type's pointer glues to itself after
                // '=' or OF (= ^{c}): read as the constant ^{ too (if c = ^{ then s := '}'),
                // so nothing is put after its '}'; Operand after it
};

/// What a '^' is.
enum class CaretReading : std::uint8_t {
  Ordinary,          // inside assembler code: an ordinary character
  Pointer,           // after an operand: a pointer
  PointerType,       // after ':' with a blank, a tab or a brace after it, or after '=' and
                     // OF with a brace after it: a type's pointer
  NothingAfter,      // nothing follows on its line: what follows is read as after a string
  BeforeLetter,      // ^X with a letter as X, unless the letter begins a longer word
  BeforeParen,       // ^( : the constant, unless a '*' follows: "(*" opens a comment, and
                     // the caret is a type's pointer (a constant ^( is never followed by
                     // a '*' in a program)
  ControlCharacter,  // ^X with any other character as X, which is taken with the caret
};

/// Reads a '^' after `before` (looked up: never Word; Reserved may be told as Of), with
/// `next` after it.
/// `textEndsAtNext()` tells whether the text ends at `next` or right after it; it is asked
/// only where the answer matters.
template <typename TextEndsAtNext>
CaretReading ReadCaret(TokenBefore before, bool inAsm, char next, TextEndsAtNext textEndsAtNext) {
  if (inAsm) return CaretReading::Ordinary;
  if (before == TokenBefore::Operand) return CaretReading::Pointer;
  if (before == TokenBefore::Declares && (next == ' ' || next == '\t' || next == '{')) {
    return CaretReading::PointerType;
  }
  if (before == TokenBefore::Equals && next == '{') return CaretReading::PointerType;
  if (before == TokenBefore::Of && next == '{') return CaretReading::PointerType;
  if (IsLineEnd(next) || textEndsAtNext()) return CaretReading::NothingAfter;
  if (IsIdentifierLetter(next)) return CaretReading::BeforeLetter;
  if (next == '(') return CaretReading::BeforeParen;
  return CaretReading::ControlCharacter;
}

/// Whether a reserved word, in any letter case, is OF.
inline bool IsWordOf(std::string_view word) {
  return word.size() == 2 && (word[0] & ~0x20) == 'O' && (word[1] & ~0x20) == 'F';
}

/// Whether a piece that ends in a point just taken, with `next` after it, is the "end." of
/// a program or unit: the word END alone before the point, in any letter case, and no
/// second point or ')' after it. Conditional directives are not counted: past any such
/// point only a string left open on its line is read otherwise (it ends at its line end),
/// which no program has.
inline bool EndsProgram(std::string_view piece, char next) {
  return piece.size() == 4 && (piece[0] & ~0x20) == 'E' && (piece[1] & ~0x20) == 'N' &&
         (piece[2] & ~0x20) == 'D' && piece[3] == '.' && next != '.' && next != ')';
}

/// The token a symbol of one character is, other than ':', '=' and '^': ')' and ']' end
/// an operand, '$' and '#' begin a number or a character code ($FF, #13), and any other is
/// an operator, punctuation or the quote of a string.
constexpr TokenBefore TokenOfSymbol(char c) {
  switch (c) {
    case ')':
    case ']':
      return TokenBefore::Operand;
    case '$':
    case '#':
      return TokenBefore::Number;
    default:
      return TokenBefore::Other;
  }
}

/// The token a ':' is, with `next` after it: ":=" assigns, any other ':' declares.
inline TokenBefore TokenOfColon(char next) {
  return next == '=' ? TokenBefore::Other : TokenBefore::Declares;
}

/// The token a '=' is, with `before` in front of it: the tail of ":=", "<=", ">=" or of an
/// operator that assigns ("+=", "-=", "*=", "/="), or an '=' of its own.
inline TokenBefore TokenOfEquals(char before) {
  switch (before) {
    case ':':
    case '<':
    case '>':
    case '+':
    case '-':
    case '*':
    case '/':
      return TokenBefore::Other;
    default:
      return TokenBefore::Equals;
  }
}

/// Whether a '/' with `next` behind it opens a comment that runs to the end of its line.
constexpr bool OpensLineComment(char next) {
  return next == '/';
}

/// Whether a character between two tokens is a blank to the compiler, which leaves the
/// token before it as it is: a blank, a tab or a form feed.
constexpr bool IsBlankBetweenTokens(char c) {
  return c == ' ' || c == '\t' || c == '\f';
}

/// Whether a word of letters found among the reserved words is one, with `after` the
/// character behind its letters: with a digit glued to it, it is a name (Label1, Do2).
inline bool IsReservedWordBefore(bool found, char after) {
  return found && !IsDigit(after);
}

/// Whether a digit after `before` begins a number: after no letter or digit. After one it
/// continues the word or number it is glued to (Label1, 12).
inline bool DigitStartsNumber(char before) {
  return !IsIdentifierLetterOrDigit(before);
}

/// What a word is made of by the character glued in front of it.
enum class WordGlue : std::uint8_t {
  None,        // a word of its own: a reserved word is a keyword
  Name,        // after '@' or '&': a name whatever its letters (@@End, @Result, &end)
  HexDigits,   // after '$', a hexadecimal letter first: the letters of a number ($FF, $end)
  NumberTail,  // after the digits of a number: its letters (1E5, 0FFh, 1end)
};

/// How a word whose first letter is `first` stands to `before`, the character in front of
/// it. `digitsOfNumber`: when `before` is a digit, whether it belongs to a number, rather
/// than to a character code (#13end) or to the X of a control character (^1end), which
/// end where the word begins. The X of a control character glues nothing to the word
/// after it (^$do, ^@end): its readers pass 0 as `before` there.
inline WordGlue GlueInFront(char before, char first, bool digitsOfNumber) {
  if (before == '@' || before == '&') return WordGlue::Name;
  if (before == '$' && IsHexLetter(first)) return WordGlue::HexDigits;
  if (IsDigit(before) && digitsOfNumber) return WordGlue::NumberTail;
  return WordGlue::None;
}

/// Whether a word glued to `before` is a name escaped with '&' (&end, &Type), which keeps its
/// spelling: outside assembler code, where the assembler's "take it as a name" prefix
/// leaves a word to its letter case as any other, and in the dialects that have such names.
/// Borland Pascal has none, and writes the word as it always did.
inline bool IsEscapedName(char before, bool inAsm, Dialect dialect) {
  return before == '&' && !inAsm && dialect != Dialect::bp7;
}

/// Whether a character in front of a word may glue it to something: a digit, '@', '&' or
/// '$'. After any other the word stands by itself.
inline bool MayGlueWord(char before) {
  return char_class::Is(before, char_class::kDigit | char_class::kWordPrefix);
}

/// The two words that open and close assembler code.
enum class AsmWord : std::uint8_t { None, Asm, End };

/// Which of ASM and END, in any letter case, the word of `length` letters at `word` is,
/// given the glue in front of it and `after`, the character behind it. A glued word and
/// a word with a digit behind it (Asm1, End1) are names.
inline AsmWord AsmWordOf(const char* word, std::size_t length, WordGlue glue, char after) {
  if (length != 3 || glue != WordGlue::None || IsDigit(after)) return AsmWord::None;
  char a = static_cast<char>(word[0] & ~0x20), b = static_cast<char>(word[1] & ~0x20),
       c = static_cast<char>(word[2] & ~0x20);
  if (a == 'A' && b == 'S' && c == 'M') return AsmWord::Asm;
  if (a == 'E' && b == 'N' && c == 'D') return AsmWord::End;
  return AsmWord::None;
}

/// Whether assembler code is open after `word`, with `inAsm` before it: ASM opens it, the
/// END of assembler code closes it; no other word changes it.
inline bool InAsmAfter(AsmWord word, bool inAsm) {
  if (word == AsmWord::Asm) return true;
  if (word == AsmWord::End) return false;
  return inAsm;
}

/// What a directive does to the open conditionals, by its name (the letters right after
/// the '$', in upper case): +1 for IF, IFDEF, IFNDEF and IFOPT, -1 for ENDIF and IFEND,
/// 0 for any other.
inline int ConditionalStep(std::string_view upperName) {
  if (upperName == "IF" || upperName == "IFDEF" || upperName == "IFNDEF" || upperName == "IFOPT") {
    return 1;
  }
  if (upperName == "ENDIF" || upperName == "IFEND") return -1;
  return 0;
}

/// The longest name ConditionalStep knows: a longer one names no conditional.
inline constexpr std::size_t kLongestConditionalName = 6;

}  // namespace kempt
