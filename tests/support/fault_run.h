// Running the program in a child over a file layer that fails chosen operations.
#pragma once

#include <string>
#include <vector>

#include "platform/fault_injecting_file_system.h"
#include "support/shell_harness.h"

namespace kempt::testing {

/// A program whose wrapping at sixty columns parts a literal, and an old backup of it.
inline constexpr char kSource[] =
    "program demo;\r\n"
    "var total:integer;\r\n"
    "begin\r\n"
    "if total>0 then writeln('a string literal long enough to be wrapped at sixty columns',"
    "total*2)\r\n"
    "else total:=1;\r\n"
    "end.\r\n";
inline constexpr char kOldBackup[] = "the backup of an earlier run\r\n";

/// The `occurrence`-th call of `operation` on `name` fails with `status`.
struct Fault {
  FileOperation operation;
  std::string name;
  int occurrence;
  Status status;
};

/// The faults given for files of `directory` by their names, as the run meets them: it
/// opens every file by its full path.
std::vector<Fault> InDirectory(const ScratchDirectory& directory, std::vector<Fault> faults);

/// Runs the program with `arguments` in `directory`, in a child process, over the real
/// file system with `faults` injected.
ProgramResult RunWithFaults(const ScratchDirectory& directory,
                            const std::vector<std::string>& arguments,
                            const std::vector<Fault>& faults);

}  // namespace kempt::testing
