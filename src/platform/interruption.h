// An interrupted run (SIGINT, SIGTERM, SIGHUP) removes the temporary files it created and
// nothing else, and ends with the status 128 + the signal number.
//
// The handler can only work from what it finds in memory at that moment, so the files to
// remove are kept in a fixed table here: a file is entered right after it was created and
// taken out right before it is renamed or removed, both while the signals are held back,
// so that the table never names a file that is not, or no longer, this run's own.
#pragma once

#include <signal.h>

#include <string_view>

namespace kempt {

/// Installs the handler for SIGINT, SIGTERM and SIGHUP; a signal that was ignored when the
/// program started (as under nohup) stays ignored.
void InstallInterruptionCleanup();

/// Holds the three signals back for its lifetime; one that arrives meanwhile is handled
/// when the object goes.
class HeldInterruptions {
 public:
  HeldInterruptions();
  ~HeldInterruptions();
  HeldInterruptions(const HeldInterruptions&) = delete;
  HeldInterruptions& operator=(const HeldInterruptions&) = delete;

 private:
  sigset_t saved_;  // the signal mask before
};

/// Enters a file this run has just created; returns its entry, or -1 when the table is full
/// or the path too long (the file is then not removed on an interruption).
int RememberTemporary(std::string_view path);

/// Takes an entry out of the table (-1 is ignored).
void ForgetTemporary(int entry);

/// Removes every file still in the table and empties it; for the exit handler.
void RemoveRememberedTemporaries();

}  // namespace kempt
