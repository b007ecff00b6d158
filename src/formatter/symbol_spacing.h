// The spacing of symbols in code and the recognition of strings and comments.
#pragma once

#include "formatter/char_classes.h"

namespace kempt {

struct FormatterState;

/// Appends `ch`, the look-ahead (a character of code that does not start a word), to
/// lineText with the blanks the house style puts around it, reads on, and notices strings,
/// comments, parentheses, semicolons and case labels.
void HandleSymbol(FormatterState& state, char ch);

/// Appends `ch`, the look-ahead (the first character of a piece inside a string or
/// comment), reads on, and returns to code when `ch` closes the string or comment.
void HandleQuotedChar(FormatterState& state, char ch);

}  // namespace kempt
