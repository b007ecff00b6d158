/*
 * Compares engine output with an expected text whose trailing 0x1A bytes are given as a count.
 * VerifyFormat runs the engine twice and sends both results through ExpectEngineOutput, so both
 * get the same trace and comparison.
 */
#include "support/expect_output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_text.h"

namespace kempt::testing {

void ExpectEngineOutput(std::string_view source, std::string_view actual, std::string_view expected,
                        int endMarks, std::string_view label, std::source_location where) {
  ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                               ::testing::Message() << (label.empty() ? "" : "case: ") << label
                                                    << "\n  source: " << Visible(source));
  // A mark inside the expected text would add to endMarks and blur the stated count. The
  // comparison still runs after this failure.
  if (!expected.empty() && expected.back() == '\x1A') {
    ADD_FAILURE() << "the expected text ends in 0x1A: give its end-of-text bytes as endMarks";
  }
  std::string whole(expected);
  whole.append(static_cast<std::size_t>(endMarks), '\x1A');
  ExpectSameText(actual, whole, label, where);
}

void VerifyFormat(std::string_view source, std::string_view expected, int endMarks,
                  const FormatOptions& options, std::string_view label,
                  std::source_location where) {
  ExpectEngineOutput(source, Format(source, options), expected, endMarks, label, where);
  // What the passes write must format to itself with the same options.
  std::string written(expected);
  // The second run starts from the expected text, not the first output, so a wrong first result
  // cannot distort it.
  written.append(static_cast<std::size_t>(endMarks), '\x1A');
  ExpectEngineOutput(written, Format(written, options), expected, endMarks,
                     std::string(label) + ", formatted again", where);
}

}  // namespace kempt::testing
