// Work on the files of a run spread over several threads, while the results are taken in
// the order of the run list, one at a time, by the thread that runs the program.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kempt {

/// How much work may be in flight: items started and not yet released.
struct PoolLimits {
  int threads = 1;
  int items = 1;           // at most this many items at once
  std::int64_t bytes = 0;  // the bytes admitted at once, unless it is the earliest item
  std::int64_t alone = 0;  // an item of more bytes is worked on alone
  /// Whether an item's bytes stay held until it is released (its result is kept in memory
  /// for the caller), or only while its work runs (the work leaves its result elsewhere,
  /// as in a file).
  bool heldUntilRelease = true;
};

/// Runs `work(i)` for the items 0 to n - 1 on worker threads, started in ascending order of
/// i as far as the limits allow. The caller waits for each item in turn and releases it
/// when it is through with it.
///
/// Each item's work tells the pool its bytes (Admit) before it holds them in memory, and
/// waits there while they do not fit (they count until the item is released, or with
/// PoolLimits::heldUntilRelease false until its work is done): the earliest item not yet released
/// always fits, so the caller, who waits for exactly that one, always gets it. An item of more than
/// `limits.alone` bytes waits until it is the earliest and no other item is being worked
/// on, and while it is worked on no other item is admitted.
class OrderedPool {
 public:
  OrderedPool(std::size_t items, PoolLimits limits, std::function<void(std::size_t)> work);
  ~OrderedPool();  // Stop()
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  /// Starts the threads; the work may use the pool from then on.
  void Start();

  /// Item i is to be started before the items ahead of it that have not started yet, as
  /// soon as the limits allow (a large one, so that it is done by the time the caller
  /// comes to it); an item already started or asked for is left as it is.
  void StartEarly(std::size_t i);

  /// For the work of item i: waits until its `bytes` may be held.
  void Admit(std::size_t i, std::int64_t bytes);

  /// Waits until the work of item i is done; what it wrote may be read afterwards.
  void WaitFor(std::size_t i);

  /// The caller is through with item i, the earliest not yet released: its room goes to
  /// later items.
  void Release(std::size_t i);

  /// Starts no more items, waits for those being worked on and ends the threads.
  void Stop();

 private:
  void Work();
  bool CanStart() const;                                   // with mutex_ held
  std::size_t TakeNext();                                  // with mutex_ held
  bool CanAdmit(std::size_t i, std::int64_t bytes) const;  // with mutex_ held

  std::size_t items_;
  PoolLimits limits_;
  std::function<void(std::size_t)> work_;

  // Each waiter waits on its own condition and is woken only when it may go on: a wake-up
  // is a system call, and waking every thread at every step costs more than the files.
  std::mutex mutex_;
  std::condition_variable startable_;   // workers waiting for an item to start
  std::condition_variable admissible_;  // workers waiting in Admit
  std::condition_variable finished_;    // the caller waiting in WaitFor
  int admitWaiters_ = 0;
  std::size_t awaited_ = static_cast<std::size_t>(-1);  // the item the caller waits for
  std::vector<std::int64_t> admitted_;                  // each item's bytes, once admitted
  std::vector<bool> done_;
  std::vector<bool> started_;
  std::vector<std::size_t> early_;  // asked to start early, first to last
  std::size_t earlyTaken_ = 0;      // the entries of early_ looked at so far
  std::size_t next_ = 0;            // the first item not started
  std::size_t earliest_ = 0;        // the earliest item not yet released
  int inFlight_ = 0;                // started and not released
  int working_ = 0;                 // admitted and not done
  std::int64_t bytesInFlight_ = 0;
  bool aloneWorking_ = false;  // an item of more than limits_.alone bytes is worked on
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kempt
