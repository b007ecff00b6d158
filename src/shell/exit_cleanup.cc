#include "shell/exit_cleanup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/interruption.h"

namespace kempt {
namespace {

bool cleanupInstalled = false;
bool cleanupDone = false;

}  // namespace

ExitState& CurrentExitState() {
  static ExitState state;
  return state;
}

void InstallExitCleanup(FileSystem& files) {
  CurrentExitState().files = &files;
  if (!cleanupInstalled) {
    cleanupInstalled = true;
    std::atexit(ExitCleanup);
  }
}

void ExitCleanup() {
  if (cleanupDone) return;
  cleanupDone = true;
  ExitState& state = CurrentExitState();
  if (state.files == nullptr) return;
  // Their names are full paths, or relative to the directory that is still the current one.
  RemoveRememberedTemporaries();
  if (!state.savedDirectory.empty()) state.files->ChangeDirectory(state.savedDirectory);
  std::fflush(stdout);
}

void StopProgram(int exitStatus) {
  std::exit(exitStatus);
}

}  // namespace kempt
