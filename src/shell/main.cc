// KEMPT: a source beautifier for Borland Pascal 7.0 programs and units.
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "shell/program_run.h"

int main(int argc, char** argv) {
  // Static, so that it outlives the exit handler, which runs after main's locals are gone.
  static kempt::PosixFileSystem files;
  kempt::RunProgram(std::vector<std::string>(argv + 1, argv + argc), files);
}
