/*
 * Runs the program in a forked child over a file system told to fail, so the faults registered
 * there stay out of the test process.
 */
#include "support/fault_run.h"

#include <filesystem>

#include "platform/posix_file_system.h"
#include "shell/program_run.h"

namespace kempt::testing {

std::vector<Fault> InDirectory(const ScratchDirectory& directory, std::vector<Fault> faults) {
  // Symbolic links are resolved, as they are in the current directory a child reads back after
  // chdir.
  const std::string here = std::filesystem::canonical(directory.path()).string();
  for (Fault& fault : faults) fault.name = here + "/" + fault.name;
  return faults;
}

ProgramResult RunWithFaults(const ScratchDirectory& directory,
                            const std::vector<std::string>& arguments,
                            const std::vector<Fault>& faults) {
  return RunInChild(directory.path(), [&] {
    // Built after the fork, and static so that they outlive this lambda's frame.
    static PosixFileSystem real;
    static FaultInjectingFileSystem files(real);
    for (const Fault& fault : faults) {
      files.FailOn(fault.operation, fault.name, fault.occurrence, fault.status);
    }
    RunProgram(arguments, files);
  });
}

}  // namespace kempt::testing
