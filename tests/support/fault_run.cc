/*
 * Runs the program in a child on real files, with chosen file operations set to fail.
 */
#include "support/fault_run.h"

#include "platform/posix_file_system.h"
#include "shell/program_run.h"

namespace kempt::testing {

ProgramResult RunWithFaults(const ScratchDirectory& directory,
                            const std::vector<std::string>& arguments,
                            const std::vector<Fault>& faults) {
  return RunInChild(directory.path(), [&] {
    // Static, so both layers outlive the lambda; `files` refers to `real`, which is therefore
    // built first.
    static PosixFileSystem real;
    static FaultInjectingFileSystem files(real);
    // The faults must be in place before the program starts.
    for (const Fault& fault : faults) {
      files.FailOn(fault.operation, fault.name, fault.occurrence, fault.status);
    }
    RunProgram(arguments, files);
  });
}

}  // namespace kempt::testing
