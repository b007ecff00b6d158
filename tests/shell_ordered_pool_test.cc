// The pool that formats files ahead of the run: every item worked on once and seen by the
// caller in order, and the limits on what is in flight held whatever the timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "shell/ordered_pool.h"

namespace kempt {
namespace {

// Raises *peak to `value` if it is higher.
void NotePeak(std::atomic<int>& peak, int value) {
  int seen = peak.load();
  while (value > seen && !peak.compare_exchange_weak(seen, value)) {
  }
}

// A moment of work, so that items overlap when the pool lets them.
void Busy() {
  for (int i = 0; i < 200; ++i) std::this_thread::yield();
}

TEST(OrderedPool, EveryItemIsDoneOnceAndTheLimitsHold) {
  struct Case {
    const char* what;
    PoolLimits limits;
    std::vector<std::int64_t> sizes;
    int maxUnreleased;      // items started and not released, at most
    std::int64_t maxBytes;  // bytes admitted and not released, at most: the budget and the
                            // earliest item, which goes whatever the others hold
  } cases[] = {
      {"items bound the work", {6, 3, 1000, 1000}, std::vector<std::int64_t>(40, 1), 3, 3},
      {"bytes bound the work, the earliest always goes",
       {6, 12, 100, 1000},
       std::vector<std::int64_t>(40, 40),
       12,
       140},
      {"one item over the budget on its own", {4, 8, 100, 1000}, {10, 10, 500, 10, 10, 10}, 8, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t n = c.sizes.size();
    std::vector<int> doneBy(n, 0);
    std::atomic<int> unreleased{0}, peakUnreleased{0};
    std::atomic<std::int64_t> bytes{0};
    std::atomic<bool> overBytes{false};
    OrderedPool* self = nullptr;
    OrderedPool pool(n, c.limits, [&](std::size_t i) {
      NotePeak(peakUnreleased, ++unreleased);
      self->Admit(i, c.sizes[i]);
      if ((bytes += c.sizes[i]) > c.maxBytes) overBytes = true;
      Busy();
      ++doneBy[i];
    });
    self = &pool;
    pool.Start();
    for (std::size_t i = 0; i < n; ++i) {
      pool.WaitFor(i);
      EXPECT_EQ(doneBy[i], 1) << "item " << i;
      bytes -= c.sizes[i];
      --unreleased;
      pool.Release(i);
    }
    pool.Stop();
    EXPECT_LE(peakUnreleased.load(), c.maxUnreleased);
    EXPECT_FALSE(overBytes.load());
    EXPECT_EQ(std::count(doneBy.begin(), doneBy.end(), 1), static_cast<long>(n));
  }
}

TEST(OrderedPool, AnItemOverTheLimitForOneIsWorkedOnAlone) {
  const std::vector<std::int64_t> sizes = {5, 5, 5, 5, 900, 5, 5, 5, 5, 900, 900, 5, 5};
  std::atomic<int> working{0};
  std::atomic<bool> overlapped{false};
  std::vector<char> done(sizes.size(), 0);  // not vector<bool>: its bits share words
  OrderedPool* self = nullptr;
  OrderedPool pool(sizes.size(), {8, 32, 10000, 100}, [&](std::size_t i) {
    self->Admit(i, sizes[i]);
    int now = ++working;
    if (sizes[i] > 100) {
      for (int k = 0; k < 50; ++k) {
        if (working.load() != 1) overlapped = true;
        Busy();
      }
    } else if (now > 1 && working.load() > 8) {
      overlapped = true;  // more at work than there are threads
    }
    Busy();
    --working;
    done[i] = 1;
  });
  self = &pool;
  pool.Start();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    pool.WaitFor(i);
    EXPECT_TRUE(done[i]);
    pool.Release(i);
  }
  pool.Stop();
  EXPECT_FALSE(overlapped.load());
}

// With the bytes held only while an item is worked on, later items go ahead of a release
// once the earlier ones are done, and the budget still bounds what is worked on at once.
TEST(OrderedPool, BytesHeldOnlyWhileWorkedOnAreFreedWhenTheWorkIsDone) {
  const std::size_t n = 12;
  const std::int64_t size = 60;  // two of them exceed the budget of 100
  std::atomic<std::int64_t> working{0};
  std::atomic<bool> overBudget{false};
  OrderedPool* self = nullptr;
  OrderedPool pool(n, {4, static_cast<int>(n), 100, 1000, false}, [&](std::size_t i) {
    self->Admit(i, size);
    // The budget, and the earliest unreleased item, which always goes.
    if ((working += size) > 100 + size) overBudget = true;
    Busy();
    working -= size;
  });
  self = &pool;
  pool.Start();
  // Every item done before the first is released: were the bytes held until the release,
  // the second item could never be admitted.
  auto allDone = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < n; ++i) pool.WaitFor(i);
  });
  const bool finished = allDone.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(finished) << "the items waited for a release";
  for (std::size_t i = 0; i < n; ++i) pool.Release(i);
  allDone.get();
  pool.Stop();
  EXPECT_FALSE(overBudget.load());
}

// Items asked for early start right after the first item (which always goes first: the
// caller waits for it), in the order asked, then the rest in ascending order; the caller
// still takes them in ascending order, and each is worked on once.
TEST(OrderedPool, ItemsAskedForEarlyStartBeforeTheOnesAheadOfThem) {
  struct Case {
    const char* what;
    int items;  // in flight at most
    std::vector<std::size_t> order;
  } cases[] = {{"room for all", 10, {0, 7, 3, 1, 2, 4, 5, 6, 8, 9}},
               {"room for two: an early item takes a place, the earliest goes first",
                2,
                {0, 7, 1, 2, 3, 4, 5, 6, 8, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t n = 10;
    std::vector<std::size_t> started;  // one thread: no lock needed
    std::vector<int> doneBy(n, 0);
    OrderedPool pool(n, {1, c.items, 1000, 1000}, [&](std::size_t i) {
      started.push_back(i);
      ++doneBy[i];
    });
    pool.StartEarly(7);
    pool.StartEarly(3);
    pool.StartEarly(7);  // asked for already
    pool.StartEarly(n);  // no such item
    pool.Start();
    // With room for all, every item is done before the first release, so that the order
    // does not hang on when the caller releases.
    const bool releaseAll = static_cast<std::size_t>(c.items) >= n;
    for (std::size_t i = 0; i < n; ++i) {
      pool.WaitFor(i);
      EXPECT_EQ(doneBy[i], 1) << "item " << i;
      if (!releaseAll) pool.Release(i);
    }
    for (std::size_t i = 0; releaseAll && i < n; ++i) pool.Release(i);
    pool.Stop();
    EXPECT_EQ(started, c.order);
  }
}

TEST(OrderedPool, AfterStopNoItemStarts) {
  std::atomic<int> started{0};
  OrderedPool pool(100, {4, 4, 1000, 1000}, [&](std::size_t) {
    ++started;
    Busy();
  });
  pool.Start();
  pool.WaitFor(0);
  pool.Release(0);
  pool.Stop();
  const int atStop = started.load();
  EXPECT_LE(atStop, 5) << "one released, four more at most";
  Busy();
  EXPECT_EQ(started.load(), atStop);
}

}  // namespace
}  // namespace kempt
