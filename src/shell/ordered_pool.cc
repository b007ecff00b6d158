/*
 * Hands out item numbers to worker threads and keeps count, under one mutex, of what is started,
 * admitted, done and released. A worker picks an item in Work and runs the callback without the
 * lock; the callback calls Admit before it takes up memory. The calling thread goes through
 * WaitFor and Release for item after item, and each Release opens room for later ones.
 */
#include "shell/ordered_pool.h"

#include <utility>

namespace kempt {

OrderedPool::OrderedPool(std::size_t items, PoolLimits limits,
                         std::function<void(std::size_t)> work)
    : items_(items),
      limits_(limits),
      work_(std::move(work)),
      admitted_(items, -1),
      done_(items, false),
      started_(items, false) {}

void OrderedPool::Start() {
  threads_.reserve(static_cast<std::size_t>(limits_.threads));
  for (int i = 0; i < limits_.threads; ++i) threads_.emplace_back([this] { Work(); });
}

OrderedPool::~OrderedPool() {
  Stop();
}

bool OrderedPool::CanStart() const {
  // An item that is done but not released still takes a slot: with a limit of 2 and items 0 and 1
  // done, item 2 waits for Release(0).
  return !stopping_ && next_ < items_ && inFlight_ < limits_.items;
}

// The earliest item not released goes first while it has not started (so that the caller,
// who waits for it, always gets it, whatever the early ones hold); then the items asked for
// early; then the rest in order.
std::size_t OrderedPool::TakeNext() {
  while (earlyTaken_ < early_.size() && started_[early_[earlyTaken_]]) ++earlyTaken_;
  std::size_t item = next_;
  if (next_ != earliest_ && earlyTaken_ < early_.size()) item = early_[earlyTaken_++];
  started_[item] = true;
  while (next_ < items_ && started_[next_]) ++next_;
  return item;
}

void OrderedPool::StartEarly(std::size_t i) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i >= items_ || started_[i] || stopping_) return;
    early_.push_back(i);
  }
  startable_.notify_one();
}

bool OrderedPool::CanAdmit(std::size_t i, std::int64_t bytes) const {
  if (stopping_) return true;  // the work will find out and give up
  if (aloneWorking_) return false;
  if (bytes > limits_.alone) return i == earliest_ && working_ == 0;
  return i == earliest_ || bytesInFlight_ + bytes <= limits_.bytes;
}

void OrderedPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    startable_.wait(lock, [this] { return stopping_ || next_ >= items_ || CanStart(); });
    if (stopping_ || next_ >= items_) {
      startable_.notify_all();  // the others end too
      return;
    }
    std::size_t item = TakeNext();
    ++inFlight_;
    lock.unlock();
    work_(item);
    lock.lock();
    if (admitted_[item] < 0) {
      // Release may subtract this value, so the -1 for "not admitted" must not stay.
      admitted_[item] = 0;  // the work failed before it knew its size
    } else {
      --working_;
      if (!limits_.heldUntilRelease) bytesInFlight_ -= admitted_[item];
      if (admitted_[item] > limits_.alone) aloneWorking_ = false;
      if (admitWaiters_ > 0) admissible_.notify_all();
    }
    done_[item] = true;
    if (item == awaited_) finished_.notify_one();
  }
}

void OrderedPool::Admit(std::size_t i, std::int64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A negative size would be taken for the -1 of "not admitted" and leave working_ too high once
  // the work ends.
  if (bytes < 0) bytes = 0;
  if (!CanAdmit(i, bytes)) {
    ++admitWaiters_;
    admissible_.wait(lock, [&] { return CanAdmit(i, bytes); });
    --admitWaiters_;
  }
  admitted_[i] = bytes;
  bytesInFlight_ += bytes;
  ++working_;
  if (bytes > limits_.alone) aloneWorking_ = true;
}

void OrderedPool::WaitFor(std::size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Set under the lock, so a worker finishing item i either has already set done_[i] or sees that
  // it is awaited. There is one awaited_, hence room for one waiting thread.
  awaited_ = i;
  finished_.wait(lock, [&] { return done_[i]; });
  awaited_ = static_cast<std::size_t>(-1);
}

void OrderedPool::Release(std::size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Items must be released in ascending order without gaps, since this names the next one as the
  // earliest.
  earliest_ = i + 1;
  --inFlight_;
  if (limits_.heldUntilRelease) bytesInFlight_ -= admitted_[i];
  startable_.notify_one();
  if (admitWaiters_ > 0) admissible_.notify_all();
}

void OrderedPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    startable_.notify_all();
    admissible_.notify_all();
  }
  // Joining happens without the lock, which the workers need to finish; a second Stop finds
  // threads_ empty.
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

}  // namespace kempt
