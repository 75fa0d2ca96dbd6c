#include "logging/sink_slot.h"

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmar {
namespace {

constexpr int c_nThreads = 8;

// What reached it of each thread's numbers, which that thread alone writes down: the first, the count, and those
// that did not follow the number before; and whether a thread was inside it, or came in, after its owner took it back.
class TRecordingSink {
 public:
  struct TTaken {
    int nFirst = -1;
    int nCount = 0;
    int nOutOfOrder = 0;
  };

  void Take(int thread, int number) {
    m_nInside.fetch_add(1, std::memory_order_relaxed);
    if (m_bRetired.load(std::memory_order_relaxed)) m_nLate.fetch_add(1, std::memory_order_relaxed);
    TTaken& taken = m_arTaken[thread];
    if (taken.nCount == 0) {
      taken.nFirst = number;
    } else if (number != taken.nFirst + taken.nCount) {
      ++taken.nOutOfOrder;
    }
    ++taken.nCount;
    m_nInside.fetch_sub(1, std::memory_order_relaxed);
  }

  // By the owner, once it has the sink back: the threads that are still inside it, which should be none.
  int Retire() {
    m_bRetired.store(true, std::memory_order_relaxed);
    return m_nInside.load(std::memory_order_relaxed);
  }
  int Late() const { return m_nLate.load(std::memory_order_relaxed); }
  const TTaken& Taken(int thread) const { return m_arTaken[thread]; }

 private:
  std::atomic<int> m_nInside = 0;
  std::atomic<bool> m_bRetired = false;
  std::atomic<int> m_nLate = 0;
  TTaken m_arTaken[c_nThreads];
};

// Eight threads deliver numbers in a row, without pause, while the sink changes a hundred times. Each change returns,
// none finds a thread still in the sink that it gives back, which is then destroyed, and every number of every thread
// reached exactly one sink, each thread's in its order, from one sink to the next.
TEST(SinkSlot, SinksChangeWhileThreadsDeliverWithoutPauseAndNothingIsLost) {
  constexpr int c_nChanges = 100;
  TSinkSlot<TRecordingSink> slot;
  slot.Exchange(new TRecordingSink);
  std::atomic<int> delivered[c_nThreads] = {};
  // Of each thread: the numbers that the sinks given back so far took, and those that were not the next one.
  int next[c_nThreads] = {}, skipped[c_nThreads] = {};
  int inside = 0, late = 0;
  const auto retire = [&](TRecordingSink* sink) {
    const std::unique_ptr<TRecordingSink> owned(sink);
    inside += owned->Retire();
    late += owned->Late();
    for (int thread = 0; thread < c_nThreads; ++thread) {
      const TRecordingSink::TTaken& taken = owned->Taken(thread);
      if (taken.nCount == 0) continue;
      skipped[thread] += taken.nOutOfOrder + (taken.nFirst != next[thread] ? 1 : 0);
      next[thread] = taken.nFirst + taken.nCount;
    }
  };
  {
    std::atomic<bool> stop = false;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < c_nThreads; ++thread) {
      threads.emplace_back([thread, &slot, &stop, &delivered] {
        for (int number = 0; !stop.load(std::memory_order_relaxed); ++number) {
          slot.With([&](TRecordingSink& sink) { sink.Take(thread, number); });
          delivered[thread].store(number + 1, std::memory_order_relaxed);
        }
      });
    }
    // Each change waits until every thread has delivered again, so that all of them deliver while it runs.
    for (int change = 0; change < c_nChanges; ++change) {
      int seen[c_nThreads];
      for (int thread = 0; thread < c_nThreads; ++thread) seen[thread] = delivered[thread].load();
      for (int thread = 0; thread < c_nThreads; ++thread) {
        while (delivered[thread].load() <= seen[thread] + 1) std::this_thread::yield();
      }
      retire(slot.Exchange(new TRecordingSink));
    }
    stop = true;
  }
  retire(slot.Exchange(nullptr));

  EXPECT_EQ(inside, 0);
  EXPECT_EQ(late, 0);
  for (int thread = 0; thread < c_nThreads; ++thread) {
    EXPECT_EQ(skipped[thread], 0) << "thread " << thread;
    EXPECT_EQ(next[thread], delivered[thread].load()) << "thread " << thread;
  }
}

// While a delivery is inside the old sink, the change waits for it, and the deliveries that start meanwhile reach
// the new sink. A delivery that throws leaves the sink all the same.
TEST(SinkSlot, AChangeWaitsForTheDeliveryInsideTheOldSinkWhileOthersReachTheNewOne) {
  TSinkSlot<int> slot;
  int first = 1, second = 2;
  slot.Exchange(&first);
  EXPECT_THROW(slot.With([](int&) { throw std::runtime_error("thrown"); }), std::runtime_error);

  std::atomic<bool> entered = false, release = false, changed = false;
  std::jthread held([&] {
    slot.With([&](int& sink) {
      EXPECT_EQ(sink, 1);
      entered = true;
      while (!release.load()) std::this_thread::yield();
    });
  });
  while (!entered.load()) std::this_thread::yield();
  int* previous = nullptr;
  std::jthread exchanger([&] {
    previous = slot.Exchange(&second);
    changed = true;
  });
  for (int reached = 0; reached != 2;) slot.With([&](int& sink) { reached = sink; });
  // A change that did not wait would return within these.
  for (int delivery = 0; delivery < 1'000 && !changed.load(); ++delivery) {
    slot.With([](int& sink) { EXPECT_EQ(sink, 2); });
    std::this_thread::yield();
  }
  EXPECT_FALSE(changed.load()) << "the change returned while a delivery was inside the old sink";
  release = true;
  exchanger.join();
  EXPECT_EQ(previous, &first);
  EXPECT_EQ(slot.Exchange(nullptr), &second);
  EXPECT_FALSE(slot.IsSet());
}

}  // namespace
}  // namespace velmar
