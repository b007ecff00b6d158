#include "platform/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kempt {
namespace {

// Two temporary files at most per file being formatted; room for a nested run in tests.
constexpr int kEntries = 8;
constexpr std::size_t kMaxPath = 4096;

char paths[kEntries][kMaxPath];
volatile sig_atomic_t inUse[kEntries];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t InterruptionSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: unlink and _exit.
extern "C" void OnInterruption(int signal) {
  for (int entry = 0; entry < kEntries; ++entry) {
    if (inUse[entry]) ::unlink(paths[entry]);
  }
  ::_exit(128 + signal);
}

}  // namespace

void InstallInterruptionCleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterruption;
  action.sa_mask = InterruptionSignals();  // one handler at a time
  for (int signal : kSignals) {
    struct sigaction before;
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

HeldInterruptions::HeldInterruptions() {
  sigset_t held = InterruptionSignals();
  ::sigprocmask(SIG_BLOCK, &held, &saved_);
}

HeldInterruptions::~HeldInterruptions() {
  ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

int RememberTemporary(std::string_view path) {
  if (path.size() >= kMaxPath) return -1;
  for (int entry = 0; entry < kEntries; ++entry) {
    if (inUse[entry]) continue;
    std::memcpy(paths[entry], path.data(), path.size());
    paths[entry][path.size()] = '\0';
    inUse[entry] = 1;
    return entry;
  }
  return -1;
}

void ForgetTemporary(int entry) {
  if (entry >= 0 && entry < kEntries) inUse[entry] = 0;
}

void RemoveRememberedTemporaries() {
  bool any = false;
  for (int entry = 0; entry < kEntries; ++entry) any = any || inUse[entry];
  if (!any) return;
  HeldInterruptions held;
  for (int entry = 0; entry < kEntries; ++entry) {
    if (!inUse[entry]) continue;
    ::unlink(paths[entry]);
    inUse[entry] = 0;
  }
}

}  // namespace kempt
