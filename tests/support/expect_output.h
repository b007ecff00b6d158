// One check per case for what the engine writes: the whole output, byte for byte, shown
// with its control bytes visible, with the file and line of the case on failure.
#pragma once

#include <source_location>
#include <string_view>

#include "formatter/format.h"
#include "support/engine.h"

namespace kempt::testing {

/// Checks that the engine wrote `expected` followed by `endMarks` end-of-text bytes (0x1A)
/// for `source`, and nothing else. A pass writes the end-of-text byte it reads past the
/// end wherever a piece is still open when the input ends: none after a full stop or a
/// lone CR or LF, one after a word (its look-ahead), and after a final CR LF two from the
/// formatting pass and one from the wrapping pass. The expected texts are written without
/// them, so that the tail is stated as a count and checked here. A failure shows `label`,
/// the source and both outputs in the visible form, and the file and line of `where`.
void ExpectEngineOutput(std::string_view source, std::string_view actual, std::string_view expected,
                        int endMarks, std::string_view label = {},
                        std::source_location where = std::source_location::current());

/// All passes over `source` with `options` and an empty dictionary, checked as above; then
/// the expected text, with its end-of-text bytes, formatted again in the same way: what the
/// passes write must format to itself with the same options.
void VerifyFormat(std::string_view source, std::string_view expected, int endMarks,
                  const FormatOptions& options = PlainOptions(), std::string_view label = {},
                  std::source_location where = std::source_location::current());

}  // namespace kempt::testing
