#include "formatter/symbol_spacing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "formatter/block_stack.h"
#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "formatter/lexical_rules.h"
#include "platform/text_bytes.h"

namespace kempt {
namespace {

// Most calls are for a handful of symbols (';', ':', ',', '(', ')', '.', '=' and the
// operators). HandleSymbol jumps to a handler of the symbol's own through a table indexed
// by the character. The common handlers write a constant character and hold little but the
// state across the reads and writes they make, so that they save few registers; the rare
// rules (the caret, a '[' after a caret in assembler code, the "(*" that opens a comment,
// the sign of an exponent, the operators of -k, most blanks after a symbol) run out of
// line.

// Classes of the characters around a symbol. The "glued" classes are the characters
// that get no blank in front of them after the symbol named.
inline constexpr std::uint8_t kGap = 1;              // CR, LF, the blank
inline constexpr std::uint8_t kGluedToParen = 2;     // after ')': a gap , . : ; ^
inline constexpr std::uint8_t kGluedToBracket = 4;   // after ']': a gap , . ; ^
inline constexpr std::uint8_t kGluedToOperator = 8;  // after an operator: a gap < = >
inline constexpr std::uint8_t kOperatorTail = 16;    // in front of an operator: : < = >
inline constexpr std::uint8_t kNothingOrBlank = 32;  // in front of a symbol: 0 (none) or a blank

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  auto add = [&classes](const char* chars, std::uint8_t c) {
    for (const char* p = chars; *p != 0; ++p) classes[static_cast<unsigned char>(*p)] |= c;
  };
  add("\r\n ", kGap | kGluedToParen | kGluedToBracket | kGluedToOperator);
  add(",.;^", kGluedToParen | kGluedToBracket);
  add(":", kGluedToParen);
  add("<=>", kGluedToOperator);
  add(":<=>", kOperatorTail);
  add(" ", kNothingOrBlank);
  classes[0] |= kNothingOrBlank;
  return classes;
}

inline constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Has(char c, std::uint8_t classes) {
  return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

/// A blank or a line end: no blank is added in front of it.
bool NextIsGap(char next) {
  return Has(next, kGap);
}

/// The last character of the piece, 0 when it is empty: read before a symbol is taken,
/// the character in front of the symbol.
char LastInPiece(const FormatterState& state) {
  const PieceText& text = state.lineText;
  return text.empty() ? 0 : text.back();
}

bool IsIdentifierChar(char c) {
  return IsIdentifierLetter(c) || IsDigit(c);
}

/// The blank after a symbol where the source mostly has one already (after ';', ',', ')',
/// ']', '.' and a comment's '}'): out of line, so that the one write into the piece that
/// the handler makes inline is all it holds registers for.
[[gnu::noinline]] void PutBlankAfter(FormatterState& state) {
  if (state.currentChar == kEndOfFileMark) {
    state.BlankAtEnd();  // the text has ended behind the symbol
  } else {
    state.BlankAfter();
  }
}

/// Takes the symbol `ch` (the look-ahead) with a blank in front of it when `blankBefore`.
[[gnu::always_inline]] inline void TakeSymbol(FormatterState& state, char ch, bool blankBefore) {
  if (blankBefore) {
    state.PutBlankThen(ch);
  } else {
    state.lineText += ch;
  }
  state.ReadChar();
}

/// Takes the look-ahead, whatever it is: reads on first and then writes the character
/// read, now previousChar, from where it is, so that nothing but the state is held across
/// the read and the write.
[[gnu::always_inline]] inline void TakeLookAhead(FormatterState& state) {
  state.ReadChar();
  state.lineText.append(&state.previousChar, 1);
}

/// Inside assembler code: whether the '^' just before the '[' at the end of the piece
/// follows a pointer expression: ')', ']', '^' or the end of an identifier. Otherwise it is
/// taken for a control character (^[ is Esc) and stays glued to its '['. Looks back across
/// piece boundaries on the current output line.
bool AsmCaretIsPointer(const LineWriter& writer) {
  const PieceText& piece = writer.lineText;
  // Position 0 is the character before the '^'; counting back through the piece (less its
  // "^[") and then the tail of what was written.
  std::size_t inPiece = piece.size() - 2;
  auto charAt = [&](std::size_t back) -> char {
    if (back < inPiece) return piece[inPiece - 1 - back];
    char c = writer.RecentBack(back - inPiece);
    return IsLineEnd(c) ? 0 : c;
  };
  char before = charAt(0);
  if (before == ')' || before == ']' || before == '^') return true;
  if (!IsIdentifierChar(before)) return false;
  std::size_t back = 0;
  while (IsIdentifierChar(charAt(back + 1))) ++back;
  char first = charAt(back);
  char preceding = charAt(back + 1);
  return IsIdentifierLetter(first) && preceding != '#' && preceding != '$' && preceding != '^';
}

/// A '[' right after a '^' in assembler code: the blank in front of it depends on what
/// comes before the caret.
[[gnu::noinline, gnu::cold]] void HandleAsmCaretBracket(FormatterState& state) {
  state.TakeChar(state.lineText);
  if (AsmCaretIsPointer(state)) state.BlankBefore();
  state.tokenBefore = TokenBefore::Other;
}

/// Whether the piece, which ends in a '^' just taken, is the reserved word OF and the
/// caret glued to it (of^{$R+}).
bool ReservedWordOfPieceIsOf(const PieceText& piece) {
  return piece.size() == 3 && IsWordOf(piece.view().substr(0, 2));
}

/// A '^'. After an operand it is a pointer; otherwise it starts a control character ^X,
/// two characters copied as they stand: its X is taken here, so that no rule sees it (it
/// opens no string or comment and joins no operator). A letter is left to the word scan,
/// which tells ^M from the pointer type ^Integer. Inside assembler code a caret is an
/// ordinary character.
[[gnu::noinline, gnu::cold]] void HandleCaret(FormatterState& state) {
  state.TakeChar(state.lineText);
  TokenBefore& token = state.tokenBefore;
  char x = state.currentChar;
  if (token == TokenBefore::Reserved && x == '{' && ReservedWordOfPieceIsOf(state.lineText)) {
    token = TokenBefore::Of;
  }
  switch (ReadCaret(token, state.asmDepth != 0, x, [&state] { return state.AtEnd(); })) {
    case CaretReading::Ordinary:
    case CaretReading::Pointer:
      break;
    case CaretReading::PointerType: {
      // After ':' no expression has a '^'; after '=' and OF, ^{ may be the constant.
      bool mayBeConstant = token != TokenBefore::Declares;
      token = TokenBefore::Operand;
      if (x == '{' && !state.AtEnd()) {
        // Read as the control character ^{ too, the two stay glued: the brace opens its
        // comment in this piece, where the comment column puts nothing in front of it.
        state.TakeChar(state.lineText);
        state.lexState = LexState::BraceComment;
        if (mayBeConstant) token = TokenBefore::CaretBrace;
      }
      break;
    }
    case CaretReading::NothingAfter:
      // At the end the writer adds the last character.
      token = TokenBefore::Other;
      break;
    case CaretReading::BeforeLetter:
      token = TokenBefore::CaretLetter;
      break;
    case CaretReading::BeforeParen:
      state.TakeChar(state.lineText);
      if (state.currentChar == '*' && !state.AtEnd()) {
        // "(*" opens a comment after a type's pointer; its '(' stays glued to the caret.
        token = TokenBefore::Operand;
        state.TakeChar(state.lineText);
        state.lexState = LexState::ParenStarComment;
      } else {
        token = TokenBefore::Constant;
      }
      break;
    case CaretReading::ControlCharacter:
      state.TakeChar(state.lineText);
      token = TokenBefore::Constant;
      break;
  }
}

/// The '*' of a "(*", which opens a comment. A comment leaves the token before it as it is.
[[gnu::noinline, gnu::cold]] void OpenParenStarComment(FormatterState& state) {
  state.lexState = LexState::ParenStarComment;
  // The opener is taken whole: in (*) the '*' opens and does not close.
  if (!state.AtEnd()) state.TakeChar(state.lineText);
}

/// A ':' after a case label: the branch's continuation lines indent from its first
/// statement.
[[gnu::noinline]] void PushCaseLabel(FormatterState& state, std::uint8_t column) {
  PushBlock(state.blocks, Closer::CaseLabel,
            state.options.keepCompact ? state.LineIndent() : column);
}

/// The ":=" of an assignment: the ':' is the last character of the piece, the '=' the
/// look-ahead.
[[gnu::noinline]] void TakeAssignment(FormatterState& state) {
  if (state.options.keepCompact) return;
  const PieceText& text = state.lineText;
  char previous = text.size() > 1 ? text[text.size() - 2] : 0;  // the character before ':'
  if (!Has(previous, kNothingOrBlank)) {
    state.BlankBefore();
    state.TakeChar(state.lineText);  // the '='
    if (state.currentChar != ' ') PutBlankAfter(state);
  }
  while (state.currentChar == ' ') state.TakeChar(state.lineText);
}

/// The '=' of an operator that assigns ("+=", "-=", "*=", "/="), whose first character is the
/// last of the piece: the two stay together and are spaced like ":=".
[[gnu::noinline]] void TakeAssigningOperator(FormatterState& state) {
  state.tokenBefore = TokenOfEquals(LastInPiece(state));
  state.TakeChar(state.lineText);
  if (!Has(state.currentChar, kGluedToOperator)) PutBlankAfter(state);
}

/// A sign right after an 'e' or 'E', which may be the sign of an exponent (1.5e-3): no
/// blank in front of it, nor between it and a digit. With a '=' behind it, it assigns
/// (Size+=1).
[[gnu::noinline]] void TakeSignAfterLetterE(FormatterState& state) {
  state.TakeChar(state.lineText);
  state.tokenBefore = TokenBefore::Other;
  char next = state.currentChar;
  if (next == '=') {
    state.BlankBefore();
    TakeAssigningOperator(state);
    return;
  }
  if (!Has(next, kGluedToOperator) && !IsDigit(next)) PutBlankAfter(state);
}

/// The second '*' of "**", the power operator, whose first '*' is the last of the piece.
[[gnu::noinline]] void TakePowerStar(FormatterState& state) {
  state.TakeChar(state.lineText);
  if (!Has(state.currentChar, kGluedToOperator)) PutBlankAfter(state);
}

/// An operator with -k: no blank around it.
[[gnu::noinline]] void TakeCompact(FormatterState& state, TokenBefore noted) {
  state.TakeChar(state.lineText);
  state.tokenBefore = noted;
}

/// '=' and the operators + - * / < >.
[[gnu::always_inline]] inline void HandleOperator(FormatterState& state, char ch,
                                                  TokenBefore noted) {
  if (state.options.keepCompact) {
    TakeCompact(state, noted);
    return;
  }
  char previous = LastInPiece(state);
  // The X of a control character in front (^: or ^e) is no part of an operator or number.
  bool afterConstant = state.tokenBefore == TokenBefore::Constant;
  if ((ch == '+' || ch == '-') && !afterConstant && (previous == 'e' || previous == 'E')) {
    TakeSignAfterLetterE(state);
    return;
  }
  // An operator joins the one in front of it (:= <= <> >=), but not the X of ^: or ^=.
  bool blankBefore =
      !Has(previous, afterConstant ? kNothingOrBlank : kNothingOrBlank | kOperatorTail);
  state.tokenBefore = noted;
  TakeSymbol(state, ch, blankBefore);
  // "+=" and the like, and "**", are one operator each; "(**" opened a comment before.
  bool assigns = ch == '+' || ch == '-' || ch == '*' || ch == '/';
  if (assigns && state.currentChar == '=') [[unlikely]] {
    TakeAssigningOperator(state);
    return;
  }
  if (ch == '*' && state.currentChar == '*') [[unlikely]] {
    TakePowerStar(state);
    return;
  }
  if (!Has(state.currentChar, kGluedToOperator)) PutBlankAfter(state);
}

/// Takes `ch`, the look-ahead, with a blank after it unless a blank or a line end follows
/// or -k is given.
[[gnu::always_inline]] inline void TakeWithBlankAfter(FormatterState& state, char ch) {
  TakeSymbol(state, ch, false);
  if (!state.options.keepCompact && !NextIsGap(state.currentChar)) PutBlankAfter(state);
}

void TakeSemicolon(FormatterState& state) {
  state.tokenBefore = TokenOfSymbol(';');
  TakeWithBlankAfter(state, ';');
  PopClosers(state.blocks);
}

void TakeComma(FormatterState& state) {
  state.tokenBefore = TokenOfSymbol(',');
  TakeWithBlankAfter(state, ',');
}

void TakeColon(FormatterState& state) {
  state.ReadChar();
  char next = state.currentChar;
  state.tokenBefore = TokenOfColon(next);
  std::uint8_t labelColumn = 0;  // where a case branch indents from, when not the column after
  if (next == '=') {
    state.lineText += ':';
    TakeAssignment(state);
    return;
  }
  if (state.options.keepCompact) {
    state.lineText += ':';
  } else if (next == ' ') {
    // Mostly a declaration's "x: T": the blank is taken with the ':', and any more after it.
    std::uint8_t afterColon = state.Column();
    state.ReadChar();
    state.lineText.append(": ", 2);
    while (state.currentChar == ' ') state.TakeChar(state.lineText);
    // Blanks that end the line count for no column: Unix text drops them.
    if (IsLineEnd(state.currentChar)) labelColumn = afterColon;
  } else if (IsIdentifierChar(next) || next == '(') {
    // A '(' would get its blank in front of it all the same: put here, it counts in the
    // column a case branch indents from, where the next run reads it.
    state.PutThenBlank(':');
  } else {
    state.lineText += ':';
  }
  // In assembler code a ':' ends a label or a segment prefix (@@1:, es:[di]), never a case
  // label: every instruction line of the block keeps its indentation.
  if (state.caseDepth != 0 && state.asmDepth == 0 && !IsDigit(state.currentChar)) {
    PushCaseLabel(state, labelColumn != 0 ? labelColumn : state.Column());
  }
  NoteDeclarationColon(state.blocks);
}

void TakePeriod(FormatterState& state) {
  char previous = LastInPiece(state);
  TakeSymbol(state, '.', false);
  if (EndsProgram(state.lineText.view(), state.currentChar)) state.afterProgram = true;
  if (!state.options.keepCompact && (IsIdentifierLetter(previous) || previous == '^') &&
      IsIdentifierLetter(state.currentChar)) {
    PutBlankAfter(state);
  }
  state.tokenBefore = TokenOfSymbol('.');
}

void TakeEquals(FormatterState& state) {
  // previousChar: the source character in front of the '='.
  HandleOperator(state, '=', TokenOfEquals(state.previousChar));
}

template <char kOperator>
void TakeOperator(FormatterState& state) {
  HandleOperator(state, kOperator, TokenBefore::Other);
}

/// A comment that begins a line, which the comment column (-y) puts at its column: outside
/// blocks those blanks are the line's indentation when the next run reads the line, so
/// they are the indentation that a block opened on the line takes here too. `opener` is
/// the length of the opener in the piece.
void IndentAsTheCommentColumn(FormatterState& state, std::size_t opener) {
  if (!state.options.commentColumnSet || !state.NewLineDue() || state.blocks.blockDepth != 0 ||
      state.lineText.size() != opener) {
    return;
  }
  std::uint16_t column = state.options.commentColumn > 1 ? state.options.commentColumn - 1 : 0;
  state.SetLineIndent(
      static_cast<std::uint8_t>(std::min<std::uint16_t>(column, state.options.lineLength / 2)));
}

/// The "//" that opens a comment to the end of the line: taken as it stands, with nothing
/// put in front of it or behind it, as a brace is. A comment leaves the token before it as
/// it is.
[[gnu::noinline, gnu::cold]] void OpenLineComment(FormatterState& state) {
  if (state.lineText.empty()) state.PieceOpensLineComment();
  state.TakeChar(state.lineText);
  IndentAsTheCommentColumn(state, 1);
  state.lexState = LexState::LineComment;
  if (!state.AtEnd()) state.TakeChar(state.lineText);
}

/// A '/': a division, or the start of a comment to the end of the line.
void TakeSlash(FormatterState& state) {
  if (OpensLineComment(state.ByteAfterLookAhead())) [[unlikely]] {
    OpenLineComment(state);
    return;
  }
  HandleOperator(state, '/', TokenBefore::Other);
}

void TakeOpenParen(FormatterState& state) {
  char previous = LastInPiece(state);
  TakeSymbol(state, '(', !state.options.keepCompact && !Has(previous, kNothingOrBlank));
  if (state.currentChar == '*') {
    IndentAsTheCommentColumn(state, 1);
    OpenParenStarComment(state);
    return;
  }
  ++state.parenDepth;
  state.tokenBefore = TokenOfSymbol('(');
}

/// The blank after a ')', unless what follows is glued to it or -k is given.
void BlankAfterParen(FormatterState& state) {
  if (!state.options.keepCompact && !Has(state.currentChar, kGluedToParen)) PutBlankAfter(state);
}

/// A ')' of code; the one of a "*)" is taken with the comment it ends (after ^* it is code).
void TakeCloseParen(FormatterState& state) {
  --state.parenDepth;
  state.tokenBefore = TokenOfSymbol(')');
  TakeSymbol(state, ')', false);
  BlankAfterParen(state);
}

void TakeOpenBracket(FormatterState& state) {
  char previous = LastInPiece(state);
  bool spacing = !state.options.keepCompact;
  // Outside assembler code a '[' after a '^' follows a pointer: a control character
  // takes its '[' with it.
  if (spacing && previous == '^' && state.asmDepth != 0) {
    HandleAsmCaretBracket(state);
    return;
  }
  TakeSymbol(state, '[', spacing && !Has(previous, kNothingOrBlank));
  state.tokenBefore = TokenOfSymbol('[');
}

void TakeCloseBracket(FormatterState& state) {
  TakeSymbol(state, ']', false);
  if (!state.options.keepCompact && !Has(state.currentChar, kGluedToBracket)) PutBlankAfter(state);
  state.tokenBefore = TokenOfSymbol(']');
}

void TakeQuote(FormatterState& state) {
  TakeSymbol(state, '\'', false);
  state.lexState = LexState::QuoteString;
  state.tokenBefore = TokenOfSymbol('\'');
}

void TakeDoubleQuote(FormatterState& state) {
  TakeSymbol(state, '"', false);
  state.lexState = LexState::DoubleQuoteString;
  state.tokenBefore = TokenOfSymbol('"');
}

/// A comment leaves the token before it as it is.
void TakeBrace(FormatterState& state) {
  TakeSymbol(state, '{', false);
  IndentAsTheCommentColumn(state, 1);
  state.lexState = LexState::BraceComment;
}

template <char kPrefix>
void TakeNumberPrefix(FormatterState& state) {
  TakeSymbol(state, kPrefix, false);
  state.tokenBefore = TokenOfSymbol(kPrefix);
}

/// The piece loop takes blanks and digits without calling here; like a tab they leave the
/// token before them as it is, but a digit that follows no letter or digit begins a
/// number.
void TakeDigit(FormatterState& state) {
  bool startsNumber = DigitStartsNumber(state.previousChar);
  state.TakeChar(state.lineText);
  if (startsNumber) state.tokenBefore = TokenBefore::Number;
}

/// A blank, a tab or a form feed (IsBlankBetweenTokens): the token before it stays as it is.
void TakeKept(FormatterState& state) {
  TakeLookAhead(state);
}

/// Any other character: taken as it is; a '^' after it starts a control character.
void TakeOther(FormatterState& state) {
  TakeLookAhead(state);
  state.tokenBefore = TokenOfSymbol(state.previousChar);
}

using SymbolHandler = void (*)(FormatterState&);

constexpr std::array<SymbolHandler, 256> MakeHandlers() {
  std::array<SymbolHandler, 256> handlers{};
  auto set = [&handlers](char c, SymbolHandler handler) {
    handlers[static_cast<unsigned char>(c)] = handler;
  };
  for (SymbolHandler& handler : handlers) handler = TakeOther;
  set(' ', TakeKept);
  set('\t', TakeKept);
  set('\f', TakeKept);
  for (char c = '0'; c <= '9'; ++c) set(c, TakeDigit);
  set(';', TakeSemicolon);
  set(',', TakeComma);
  set(':', TakeColon);
  set('.', TakePeriod);
  set('=', TakeEquals);
  set('+', TakeOperator<'+'>);
  set('-', TakeOperator<'-'>);
  set('*', TakeOperator<'*'>);
  set('/', TakeSlash);
  set('<', TakeOperator<'<'>);
  set('>', TakeOperator<'>'>);
  set('(', TakeOpenParen);
  set(')', TakeCloseParen);
  set('[', TakeOpenBracket);
  set(']', TakeCloseBracket);
  set('^', HandleCaret);
  set('\'', TakeQuote);
  set('"', TakeDoubleQuote);
  set('{', TakeBrace);
  set('$', TakeNumberPrefix<'$'>);  // $FF and #13 are read like numbers
  set('#', TakeNumberPrefix<'#'>);
  return handlers;
}

constexpr std::array<SymbolHandler, 256> kHandlers = MakeHandlers();

/// The ')' of the "*)" that ends a comment: no token, so the comment leaves the token before
/// it as it is.
void EndParenStarComment(FormatterState& state) {
  state.lexState = LexState::Code;
  if (state.AtEnd()) return;  // the writer adds the last character
  state.TakeChar(state.lineText);
  BlankAfterParen(state);
}

}  // namespace

void HandleSymbol(FormatterState& state, char ch) {
  kHandlers[static_cast<unsigned char>(ch)](state);
}

void HandleQuotedChar(FormatterState& state, char) {
  // The one character that can close the string or comment: Code closes nothing, and the
  // line end that closes a line comment never begins a piece.
  static constexpr char kClosers[] = {0, '\'', '}', '*', '"', '\n'};
  TakeLookAhead(state);
  // Most calls are for a character that does not close: the first of a comment's line, a
  // '*' in a comment of braces, a quote in a comment.
  LexState lex = state.lexState;
  if (state.previousChar != kClosers[static_cast<std::uint8_t>(lex)]) return;
  if (lex == LexState::ParenStarComment) {
    if (state.currentChar != ')') return;  // only "*)" closes
    if (state.commentDepth != 0) {
      // It closes a comment inside the comment.
      --state.commentDepth;
      if (!state.AtEnd()) state.TakeChar(state.lineText);
      return;
    }
    EndParenStarComment(state);
    return;
  }
  if (lex == LexState::BraceComment) {
    if (state.commentDepth != 0) {
      --state.commentDepth;  // it closes a comment inside the comment
      return;
    }
    if (state.tokenBefore == TokenBefore::CaretBrace) {
      // ^{ may be the constant: what follows the '}' may be the rest of a string ('}').
      state.tokenBefore = TokenBefore::Operand;
    } else if (!state.options.keepCompact && !NextIsGap(state.currentChar)) {
      PutBlankAfter(state);
    }
  }
  state.lexState = LexState::Code;
}

[[gnu::noinline]] void TakeTextByItsRules(FormatterState& state) {
  if (state.lexState != LexState::LineComment) {
    TakeNestingCommentText(state);
    return;
  }
  state.TakeQuotedRun(state.lineText);
  if (IsLineEnd(state.currentChar)) state.lexState = LexState::Code;  // its text ends there
}

void TakeNestingCommentText(FormatterState& state) {
  bool brace = state.lexState == LexState::BraceComment;
  char opener = brace ? '{' : '(';
  for (;;) {
    state.TakeRun(
        state.lineText, [opener](char c) { return IsQuotedRunStop(c) || c == opener; }, true);
    if (state.currentChar != opener || state.AtEnd()) return;
    state.TakeChar(state.lineText);
    if (brace) {
      ++state.commentDepth;
      continue;
    }
    if (state.currentChar != '*' || state.AtEnd()) continue;
    state.TakeChar(state.lineText);
    if (state.currentChar != ')') {
      ++state.commentDepth;
      continue;
    }
    // "(*)": its '*' and the ')' close a comment, this one when none is open inside it.
    if (state.commentDepth != 0) {
      --state.commentDepth;
      if (state.AtEnd()) return;
      state.TakeChar(state.lineText);
      continue;
    }
    EndParenStarComment(state);
    return;
  }
}

}  // namespace kempt
