// The spacing of symbols in code and the recognition of strings and comments.
#pragma once

namespace kempt {

struct FormatterState;

/// Appends `ch` (a character of code that does not start a word) to lineText with the
/// blanks the house style puts around it, reads on, and notices strings, comments,
/// parentheses, semicolons and case labels.
void HandleSymbol(FormatterState& state, char ch);

/// Appends `ch` (the first character of a piece inside a string or comment), reads on,
/// and returns to code when `ch` closes the string or comment.
void HandleQuotedChar(FormatterState& state, char ch);

/// Letters of identifiers: A-Z, a-z and '_'.
inline bool IsIdentifierLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace kempt
