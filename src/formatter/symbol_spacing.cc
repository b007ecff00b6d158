#include "formatter/symbol_spacing.h"

#include "formatter/block_stack.h"
#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"

namespace kempt {
namespace {

/// A blank or a line end: no blank is added in front of it.
bool NextIsGap(char next) {
  return IsLineEnd(next) || next == ' ';
}

/// The character in front of `ch` in the piece, or 0 when `ch` began the piece.
char PreviousInPiece(const FormatterState& state) {
  const PieceText& text = state.lineText;
  return text.size() > 1 ? text[text.size() - 2] : 0;
}

bool IsIdentifierChar(char c) {
  return IsIdentifierLetter(c) || IsDigit(c);
}

/// Inside assembler code: whether the '^' just before the '[' at the end of the piece
/// follows a pointer expression: ')', ']', '^' or the end of an identifier. Otherwise it is
/// taken for a control character (^[ is Esc) and stays glued to its '['. Looks back across
/// piece boundaries on the current output line.
bool AsmCaretIsPointer(const FormatterState& state) {
  const PieceText& piece = state.lineText;
  // Position 0 is the character before the '^'; counting back through the piece (less its
  // "^[") and then the tail of what was written.
  std::size_t inPiece = piece.size() - 2;
  auto charAt = [&](std::size_t back) -> char {
    if (back < inPiece) return piece[inPiece - 1 - back];
    char c = state.RecentBack(back - inPiece);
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

/// A '^' has just been taken. After an operand it is a pointer; otherwise it starts a
/// control character ^X, two characters copied as they stand: its X is taken here, so that
/// no rule sees it (it opens no string or comment and joins no operator). A letter is left
/// to the word scan, which tells ^M from the pointer type ^Integer. Inside assembler code a
/// caret is an ordinary character.
void HandleCaret(FormatterState& state, char before) {
  TokenBefore& token = state.tokenBefore;
  // The piece loop takes digits without a call: a reserved word with digits glued to it
  // is an identifier (Label1).
  if (token == TokenBefore::Reserved && IsDigit(before)) token = TokenBefore::Operand;
  if (state.asmDepth != 0 || token == TokenBefore::Operand) return;
  char x = state.currentChar;
  if (token == TokenBefore::Declares && (x == ' ' || x == '\t' || x == '{')) {
    token = TokenBefore::Operand;  // a pointer type
    if (x == '{' && !state.AtEnd()) {
      // Read as the control character ^{ too, the two stay glued: the brace opens its
      // comment in this piece, where the comment column puts nothing in front of it.
      state.TakeChar(state.lineText);
      state.lexState = LexState::BraceComment;
    }
  } else if (IsLineEnd(x) || state.AtEnd()) {
    // Nothing follows on the line; at the end the writer adds the last character.
    token = TokenBefore::Other;
  } else if (IsIdentifierLetter(x)) {
    token = TokenBefore::CaretLetter;
  } else {
    state.TakeChar(state.lineText);
    token = TokenBefore::Constant;
  }
}

void HandleColon(FormatterState& state) {
  bool startsAssignment = state.currentChar == '=';
  if (!state.options.keepCompact) {
    char previous = PreviousInPiece(state);
    if (startsAssignment && previous != 0 && previous != ' ') {
      state.BlankBefore();
      state.TakeChar(state.lineText);  // the '='
      if (state.currentChar != ' ') state.BlankAfter();
    } else if (IsIdentifierLetter(state.currentChar) || IsDigit(state.currentChar)) {
      state.BlankAfter();
    }
    while (state.currentChar == ' ') state.TakeChar(state.lineText);
  }
  // A case label: the branch's continuation lines indent from its first statement.
  if (state.caseDepth != 0 && !startsAssignment && !IsDigit(state.currentChar)) {
    PushBlock(state, Closer::CaseLabel,
              state.options.keepCompact ? state.lineIndent : state.column);
  }
}

void HandleOperator(FormatterState& state, char ch) {
  char previous = PreviousInPiece(state);
  char next = state.currentChar;
  // The X of a control character in front (^: or ^e) is no part of an operator or number.
  bool afterConstant = state.tokenBefore == TokenBefore::Constant;
  bool sign = ch == '+' || ch == '-';
  bool afterExponentLetter = sign && !afterConstant && (previous == 'e' || previous == 'E');
  if (previous != 0 && previous != ' ' &&
      (afterConstant || (previous != ':' && previous != '<' && previous != '=' && previous != '>' &&
                         !afterExponentLetter))) {
    state.BlankBefore();
  }
  if (!NextIsGap(next) && next != '<' && next != '=' && next != '>' &&
      !(afterExponentLetter && IsDigit(next))) {
    state.BlankAfter();
  }
}

}  // namespace

void HandleSymbol(FormatterState& state, char ch) {
  char before = state.previousChar;  // the source character in front of ch
  state.TakeChar(state.lineText);
  char next = state.currentChar;
  bool spacing = !state.options.keepCompact;
  // Most symbols are a token that a '^' after them does not take for a pointer; the cases
  // below say otherwise.
  TokenBefore noted = TokenBefore::Other;

  switch (ch) {
    case '\'':
      state.lexState = LexState::QuoteString;
      break;
    case '"':
      state.lexState = LexState::DoubleQuoteString;
      break;
    case '{':
      state.lexState = LexState::BraceComment;
      noted = state.tokenBefore;
      break;
    case '(': {
      char previous = PreviousInPiece(state);
      if (spacing && previous != 0 && previous != ' ') state.BlankBefore();
      if (next == '*') {
        state.lexState = LexState::ParenStarComment;
        // The opener is taken whole: in (*) the '*' opens and does not close.
        if (!state.AtEnd()) state.TakeChar(state.lineText);
        noted = state.tokenBefore;
      } else {
        ++state.parenDepth;
      }
      break;
    }
    case '[': {
      char previous = PreviousInPiece(state);
      // Outside assembler code a '[' after a '^' follows a pointer: a control character
      // takes its '[' with it.
      if (spacing && previous != 0 && previous != ' ' &&
          (previous != '^' || state.asmDepth == 0 || AsmCaretIsPointer(state))) {
        state.BlankBefore();
      }
      break;
    }
    case ']':
      if (spacing && !NextIsGap(next) && next != ',' && next != '.' && next != ';' && next != '^') {
        state.BlankAfter();
      }
      noted = TokenBefore::Operand;
      break;
    case ')': {
      // The ')' of a "*)" that ended a comment was never counted, and is no token.
      if (PreviousInPiece(state) != '*') {
        --state.parenDepth;
        noted = TokenBefore::Operand;
      } else {
        noted = state.tokenBefore;
      }
      if (spacing && !NextIsGap(next) && next != ',' && next != '.' && next != ':' && next != ';' &&
          next != '^') {
        state.BlankAfter();
      }
      break;
    }
    case '^':
      HandleCaret(state, before);
      return;
    case '=':
      if (before != ':' && before != '<' && before != '>') noted = TokenBefore::Declares;
      if (spacing) HandleOperator(state, ch);
      break;
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
      if (spacing) HandleOperator(state, ch);
      break;
    case '.': {
      char previous = PreviousInPiece(state);
      if (spacing && (IsIdentifierLetter(previous) || previous == '^') &&
          IsIdentifierLetter(next)) {
        state.BlankAfter();
      }
      break;
    }
    case ';':
      PopClosers(state);
      if (spacing && !NextIsGap(next)) state.BlankAfter();
      break;
    case ',':
      if (spacing && !NextIsGap(next)) state.BlankAfter();
      break;
    case ':':
      if (next != '=') noted = TokenBefore::Declares;
      HandleColon(state);
      break;
    case '$':
    case '#':
      noted = TokenBefore::Number;  // $FF and #13 are read like numbers
      break;
    default:
      // The piece loop takes blanks and digits without calling here; like a tab they leave
      // the token before them as it is.
      if (IsPlainCode(ch) || ch == '\t') noted = state.tokenBefore;
      if (IsDigit(ch) && !IsIdentifierChar(before)) noted = TokenBefore::Number;  // a number
      break;
  }
  state.tokenBefore = noted;
}

void HandleQuotedChar(FormatterState& state, char ch) {
  state.TakeChar(state.lineText);
  switch (ch) {
    case '\'':
      if (state.lexState == LexState::QuoteString) state.lexState = LexState::Code;
      break;
    case '"':
      if (state.lexState == LexState::DoubleQuoteString) state.lexState = LexState::Code;
      break;
    case '}':
      if (state.lexState == LexState::BraceComment) {
        state.lexState = LexState::Code;
        char next = state.currentChar;
        if (!state.options.keepCompact && !NextIsGap(next)) {
          state.BlankAfter();
        }
      }
      break;
    case '*':
      if (state.currentChar == ')' && state.lexState == LexState::ParenStarComment) {
        state.lexState = LexState::Code;
      }
      break;
    default:
      break;
  }
}

}  // namespace kempt
