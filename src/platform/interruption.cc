#include "platform/interruption.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kempt {
namespace {

// Two temporary files at most per file being formatted, for as many files as a run has in
// flight at once (kMaxFilesInFlight), and room for a nested run in tests.
constexpr int kEntries = 2 * kMaxFilesInFlight + 8;
constexpr std::size_t kMaxPath = 4096;

// An entry is free, being filled by the thread that claimed it, or names a file.
enum EntryState : int { kFree = 0, kFilling = 1, kNamed = 2 };

char paths[kEntries][kMaxPath];
std::atomic<int> states[kEntries];

// Threads inside a held stretch right now, and whether the run is being ended by a signal.
std::atomic<int> threadsHolding{0};
std::atomic<bool> ending{false};

// This thread's depth of held stretches, and a signal that came while it was in one.
thread_local volatile sig_atomic_t heldDepth = 0;
thread_local volatile sig_atomic_t deferredSignal = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only use atomics that need no lock");

// SIGPIPE: standard output into a pipe whose reader has gone (`kempt src | head`).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

[[noreturn]] void WaitForTheEnd() {
  for (;;) ::pause();
}

// Removes every named file and ends the process. Only async-signal-safe calls: unlink,
// nanosleep, pause and _exit. Another thread that is inside a held stretch finishes it first (it
// cannot start another one once `ending` is set), so that the table names exactly this run's files.
[[noreturn]] void EndRun(int signal) {
  if (ending.exchange(true)) WaitForTheEnd();  // another thread is ending the run
  // A thread can only be kept inside a held stretch by a lock that the thread the signal
  // interrupted holds (the allocator's, say); after a while the handler goes on without it.
  for (int waited = 0; threadsHolding.load() != 0 && waited < 2000; ++waited) {
    timespec pause = {0, 100 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  for (int entry = 0; entry < kEntries; ++entry) {
    if (states[entry].load() == kNamed) ::unlink(paths[entry]);
  }
  ::_exit(128 + signal);
}

extern "C" void OnInterruption(int signal) {
  if (heldDepth > 0) {
    deferredSignal = signal;  // handled when this thread's held stretch ends
    return;
  }
  EndRun(signal);
}

}  // namespace

void InstallInterruptionCleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterruption;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);  // one handler at a time
  for (int signal : kSignals) {
    struct sigaction before;
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

HeldInterruptions::HeldInterruptions() {
  int depth = heldDepth;
  heldDepth = depth + 1;
  if (depth > 0) return;
  threadsHolding.fetch_add(1);
  if (ending.load()) {
    // A signal is ending the run on another thread, which waits for no one but threads
    // already inside: this one stays out of the table and waits for the end.
    threadsHolding.fetch_sub(1);
    WaitForTheEnd();
  }
}

HeldInterruptions::~HeldInterruptions() {
  int depth = heldDepth - 1;
  heldDepth = depth;
  if (depth > 0) return;
  threadsHolding.fetch_sub(1);
  if (int signal = deferredSignal) EndRun(signal);
}

int RememberTemporary(std::string_view path) {
  if (path.size() >= kMaxPath) return -1;
  for (int entry = 0; entry < kEntries; ++entry) {
    int expected = kFree;
    if (!states[entry].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(paths[entry], path.data(), path.size());
    paths[entry][path.size()] = '\0';
    states[entry].store(kNamed);
    return entry;
  }
  return -1;
}

void ForgetTemporary(int entry) {
  if (entry >= 0 && entry < kEntries) states[entry].store(kFree);
}

void RemoveRememberedTemporaries() {
  bool any = false;
  for (int entry = 0; entry < kEntries; ++entry) any = any || states[entry].load() == kNamed;
  if (!any) return;
  HeldInterruptions held;
  for (int entry = 0; entry < kEntries; ++entry) {
    if (states[entry].load() != kNamed) continue;
    ::unlink(paths[entry]);
    states[entry].store(kFree);
  }
}

}  // namespace kempt
