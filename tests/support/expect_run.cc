/*
 * Turns the difference between a run and what a test expects of it into gtest failures at the
 * caller's line. ExpectRun checks console text and exit status first, then passes the directory's
 * listing to ExpectSameFiles. Failures raised by ADD_FAILURE_AT do not stop the test, so one run
 * can report several.
 */
#include "support/expect_run.h"

#include <gtest/gtest.h>

#include "support/test_text.h"

namespace kempt::testing {

void ExpectRun(const ProgramResult& result, const ScratchDirectory& directory,
               const ExpectedRun& expected, std::source_location where) {
  ExpectSameText(NormaliseSeconds(result.output), expected.output, "standard output", where);
  ExpectSameText(result.errors, expected.errors, "standard error", where);
  if (result.exitStatus != expected.exitStatus) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "exit status " << result.exitStatus << ", expected " << expected.exitStatus;
  }
  if (expected.files) ExpectSameFiles(directory.Files(), *expected.files, "files left", where);
}

void ExpectSameFiles(const Files& actual, const Files& expected, std::string_view label,
                     std::source_location where) {
  const std::string prefix = label.empty() ? std::string() : std::string(label) + ": ";
  auto a = actual.begin();
  auto e = expected.begin();
  while (a != actual.end() || e != expected.end()) {
    // Both maps iterate in name order, so the smaller name has no partner on the other side. With
    // actual {a, c} and expected {b, c}, a is unexpected, b is missing and c is compared. The end
    // tests stand first to keep a finished iterator from being dereferenced.
    if (e == expected.end() || (a != actual.end() && a->first < e->first)) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << prefix << "a file that should not be there: " << a->first << " (" << a->second.size()
          << " bytes)\n"
          << Visible(std::string_view(a->second).substr(0, 240));
      ++a;
    } else if (a == actual.end() || e->first < a->first) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << prefix << "a file that is missing: " << e->first;
      ++e;
    } else {
      ExpectSameText(a->second, e->second, prefix + a->first, where);
      ++a;
      ++e;
    }
  }
}

}  // namespace kempt::testing
