// KEMPT: a source beautifier for Borland Pascal 7.0 programs and units.
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "shell/program_run.h"

int main(int argc, char** argv) {
  // Each file's buffers are freed at its end and taken again for the next one: the heap is
  // not to be handed back to the system and grown again for every file.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  // Static, so that it outlives the exit handler, which runs after main's locals are gone.
  static kempt::PosixFileSystem files;
  kempt::RunProgram(std::vector<std::string>(argv + 1, argv + argc), files);
}
