// The exit handler and the one way the program ends.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace kempt {

/// What the exit handler needs to know about the run.
struct ExitState {
  FileSystem* files = nullptr;
  std::string savedDirectory;  // empty until the run has read it
};

/// The one record the exit handler works from.
ExitState& CurrentExitState();

/// Installs ExitCleanup as the process's exit handler, working with `files`. Called first
/// thing in a run; `files` must stay alive until the process ends.
void InstallExitCleanup(FileSystem& files);

/// Runs once at every end of the program: deletes any temporary file this run created and
/// still holds (never a file it did not create) and returns to the starting directory.
/// Errors are ignored. Open files need no closing here: a stop happens only between file
/// operations, and the files of the pipeline are closed when it returns.
void ExitCleanup();

/// Ends the program with `exitStatus`; the exit handler runs on the way out.
[[noreturn]] void StopProgram(int exitStatus);

}  // namespace kempt
