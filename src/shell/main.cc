// KEMPT: a source beautifier for Borland Pascal 7.0 programs and units.
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "shell/program_run.h"

int main(int argc, char** argv) {
  // Each file's buffers are freed at its end and taken again for the next one: the heap is
  // not to be handed back to the system and grown again for every file, and it grows a
  // megabyte at a time. A text of a megabyte or more (a file is held whole in memory up to
  // 8 MB) is mapped on its own and given back when it is freed: otherwise every worker's
  // heap would keep the room of the largest texts it ever held.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TOP_PAD, 1024 * 1024);
  // Static, so that it outlives the exit handler, which runs after main's locals are gone.
  static kempt::PosixFileSystem files;
  kempt::RunProgram(std::vector<std::string>(argv + 1, argv + argc), files);
}
