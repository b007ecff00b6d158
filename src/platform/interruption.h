// An interrupted run (SIGINT, SIGTERM, SIGHUP, SIGPIPE) removes the temporary files it created and
// nothing else, and ends with the status 128 + the signal number.
//
// The handler can only work from what it finds in memory at that moment, so the files to
// remove are kept in a fixed table here: a file is entered right after it was created and
// taken out right before it is renamed or removed, both while the signals are held back,
// so that the table never names a file that is not, or no longer, this run's own.
//
// Several threads may enter and take out files at the same time. Holding the signals back
// costs no system call: a signal that arrives on a thread inside a held stretch is only noted
// there and handled when the stretch ends; on any other thread the handler first waits for
// every thread inside a held stretch to leave it.
#pragma once

#include <string_view>

namespace kempt {

/// The most files a run formats at the same time; the table has room for their temporary
/// files.
constexpr int kMaxFilesInFlight = 256;

/// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE; a signal that was ignored when the
/// program started (as under nohup) stays ignored.
void InstallInterruptionCleanup();

/// Holds the three signals back for its lifetime, on this thread and for the handler on
/// any other; one that arrives meanwhile is handled when the object goes. Nests. A thread
/// that starts one while a signal is ending the run waits there for the end.
class HeldInterruptions {
 public:
  HeldInterruptions();
  ~HeldInterruptions();
  HeldInterruptions(const HeldInterruptions&) = delete;
  HeldInterruptions& operator=(const HeldInterruptions&) = delete;
};

/// Enters a file this run has just created; returns its entry, or -1 when the table is full
/// or the path too long (the file is then not removed on an interruption).
int RememberTemporary(std::string_view path);

/// Takes an entry out of the table (-1 is ignored).
void ForgetTemporary(int entry);

/// Removes every file still in the table and empties it; for the exit handler.
void RemoveRememberedTemporaries();

}  // namespace kempt
