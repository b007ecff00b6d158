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

/// Whether the '^' just before the '[' at the end of the piece follows a pointer
/// expression: ')', ']', '^' or the end of an identifier. Otherwise it is a control
/// character literal (^[ is Esc) and must stay glued to its '['. Looks back across piece
/// boundaries on the current output line.
bool CaretIsPointer(const FormatterState& state) {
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
  bool sign = ch == '+' || ch == '-';
  bool afterExponentLetter = sign && (previous == 'e' || previous == 'E');
  if (previous != 0 && previous != ' ' && previous != ':' && previous != '<' && previous != '=' &&
      previous != '>' && !afterExponentLetter) {
    state.BlankBefore();
  }
  if (!NextIsGap(next) && next != '<' && next != '=' && next != '>' &&
      !(afterExponentLetter && IsDigit(next))) {
    state.BlankAfter();
  }
}

}  // namespace

void HandleSymbol(FormatterState& state, char ch) {
  state.TakeChar(state.lineText);
  char next = state.currentChar;
  bool spacing = !state.options.keepCompact;

  switch (ch) {
    case '\'':
      state.lexState = LexState::QuoteString;
      break;
    case '"':
      state.lexState = LexState::DoubleQuoteString;
      break;
    case '{':
      state.lexState = LexState::BraceComment;
      break;
    case '(': {
      char previous = PreviousInPiece(state);
      if (spacing && previous != 0 && previous != ' ') state.BlankBefore();
      if (next == '*') {
        state.lexState = LexState::ParenStarComment;
      } else {
        ++state.parenDepth;
      }
      break;
    }
    case '[': {
      char previous = PreviousInPiece(state);
      if (spacing && previous != 0 && previous != ' ' &&
          (previous != '^' || CaretIsPointer(state))) {
        state.BlankBefore();
      }
      break;
    }
    case ']':
      if (spacing && !NextIsGap(next) && next != ',' && next != '.' && next != ';' && next != '^') {
        state.BlankAfter();
      }
      break;
    case ')': {
      // The ')' of a "*)" that ended a comment was never counted.
      if (PreviousInPiece(state) != '*') --state.parenDepth;
      if (spacing && !NextIsGap(next) && next != ',' && next != '.' && next != ':' && next != ';' &&
          next != '^') {
        state.BlankAfter();
      }
      break;
    }
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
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
      HandleColon(state);
      break;
    default:
      break;  // the piece loop takes the blank and the digits without calling here
  }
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
