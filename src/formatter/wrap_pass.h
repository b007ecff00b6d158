// The line-wrapping pass: breaks lines that reach the line length.
#pragma once

namespace kempt {

struct FormatterState;

/// Copies the bound source to the bound sink piece by piece, moving a piece to a new line
/// when it would make its line reach the line length. A literal split by the break is
/// closed at the end of the line and continued with "+'". Never breaks where that would
/// change what the program means: inside a token, a directive, assembler code or glued
/// string constants.
void WrapPass(FormatterState& state);

}  // namespace kempt
