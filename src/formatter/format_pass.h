// The formatting pass: re-indents, spaces and re-cases one text.
#pragma once

namespace kempt {

struct FormatterState;

/// Reads the bound source from start to end and writes the formatted text to the bound
/// sink, one piece at a time.
void FormatPass(FormatterState& state);

}  // namespace kempt
