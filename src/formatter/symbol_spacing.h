// The spacing of symbols in code and the recognition of strings and comments.
#pragma once

#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"

namespace kempt {

/// Appends `ch`, the look-ahead (a character of code that does not start a word), to
/// lineText with the blanks the house style puts around it, reads on, and notices strings,
/// comments, parentheses, semicolons and case labels.
void HandleSymbol(FormatterState& state, char ch);

/// At a line end after the program: a string or a double-quoted text ends there, as the
/// compiler reads it. One left open is no Pascal (a note: "Here's how"), and the lines
/// after it, maybe a second program, are read as code.
inline void EndStringAtLineEnd(FormatterState& state);

/// Takes the text of a comment from currentChar on into lineText while input is left, as
/// TakeQuotedRun would, where comments nest: a '{' inside a brace comment, or a "(*" inside
/// a paren-star comment, opens one more, and the "*)" of "(*)" closes one.
void TakeNestingCommentText(FormatterState& state);

/// Takes the text of a string or comment with rules beyond its closing character
/// (FormatterState::TextHasRules) from currentChar on into lineText while input is left: a
/// line comment's, which ends at its line end, or, where comments nest, a comment's.
void TakeTextByItsRules(FormatterState& state);

/// Whether the look-ahead may open a comment inside the comment being read, where comments
/// nest: a '{' in a brace comment, a '(' in a paren-star comment.
inline bool OpensNestedComment(const FormatterState& state) {
  return (state.lexState == LexState::BraceComment && state.currentChar == '{') ||
         (state.lexState == LexState::ParenStarComment && state.currentChar == '(');
}

/// Appends `ch`, the look-ahead (the first character of a piece inside a string or
/// comment), reads on, and returns to code when `ch` closes the string or comment.
void HandleQuotedChar(FormatterState& state, char ch);

inline void EndStringAtLineEnd(FormatterState& state) {
  if (!state.afterProgram) return;
  if (state.lexState == LexState::QuoteString || state.lexState == LexState::DoubleQuoteString) {
    state.lexState = LexState::Code;
  }
}

}  // namespace kempt
