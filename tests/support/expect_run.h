// One check for a whole run of the program, the built binary or the program run in a child:
// its console output, its exit status and the files it leaves, each compared whole and shown
// with CR, LF and 0x1A visible, at the file and line of the check that failed.
#pragma once

#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "support/shell_harness.h"

namespace kempt::testing {

/// The files of a directory as ScratchDirectory::Files lists them.
using Files = std::map<std::string, std::string>;

/// What a run writes and leaves.
struct ExpectedRun {
  std::string output = {};  // standard output, with the seconds as NormaliseSeconds leaves them
  int exitStatus = 0;       // -1: the process did not exit normally
  std::optional<Files> files = {};  // every file below the run's directory; unset: not looked at
  std::string errors = {};          // standard error
};

/// Checks `result`, a run in `directory`, against `expected`: standard output (its seconds
/// normalised), standard error, the exit status and, when `expected.files` is set, the files
/// the directory holds afterwards.
void ExpectRun(const ProgramResult& result, const ScratchDirectory& directory,
               const ExpectedRun& expected,
               std::source_location where = std::source_location::current());

/// Checks that `actual` holds the files of `expected`, no more and no fewer, each with its
/// bytes; a failure names every file missing, unexpected or different, and shows the bytes
/// of each as ExpectSameText does.
void ExpectSameFiles(const Files& actual, const Files& expected, std::string_view label = {},
                     std::source_location where = std::source_location::current());

}  // namespace kempt::testing
