// How often a receiver takes from a store whose waiting item merges the newer ones of its key, such as a series' bar.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/pending_store.h"
#include "platform/clock.h"

namespace velmar {

// In a flood of one series' bars, a receiver that takes the bar as soon as it waits takes one bar for each that comes:
// each is then a list of its own, which the sender makes, fills and hands over under the store's lock, where a bar
// that waits would only have had the newer one merged into it; and the two threads contend for that lock for every
// bar. So a take that would find a single item waiting is made no sooner than c_Gap after the one before: that item
// meanwhile merges whatever its key brings, and the flood costs a take every c_Gap. A take that finds the store empty
// ends the drain at once, and one that finds more keys waiting is made at once, for the merging would not lessen them.
// The first take after a quiet moment waits for nothing. Real time by default, which the library's driven clock does
// not move: this only trades a bar's wait of a few microseconds for the threads' time, and changes nothing that
// reaches the receiver.
template <class Clock = std::chrono::steady_clock>
class TMergingTakePace {
 public:
  using TClock = Clock;
  static constexpr std::chrono::microseconds c_Gap{50};

  // When a take that would find `waiting` items is due, at `now`.
  typename TClock::time_point DueAt(typename TClock::time_point now, std::size_t waiting) const {
    if (waiting != 1 || m_LastTake + c_Gap <= now) return now;
    return m_LastTake + c_Gap;
  }
  void Taken(typename TClock::time_point now) { m_LastTake = now; }

  // Waits awake until the take is due, and counts it as made then. Lets any thread that waits for the processor have
  // it every few microseconds, as the message loop's spin does.
  void AwaitTake(std::size_t waiting) {
    auto now = TClock::now();
    const auto due = DueAt(now, waiting);
    for (unsigned round = 1; now < due; ++round) {
#if defined(__x86_64__)
      __builtin_ia32_pause();
#endif
      if (round % 64 != 0) continue;
      std::this_thread::yield();
      now = TClock::now();
    }
    Taken(now);
  }

 private:
  typename TClock::time_point m_LastTake{};
};

struct TMergingPass {
  std::size_t nFewest = 1;  // taken before the time is looked at
  std::size_t nMost = 1;
  std::int64_t nNanos = 0;  // after which no more is taken
};

// One pass of a receiver's message over such a store: gives the oldest items to `deliver(const Item&)` and returns how
// many. The pass ends after the take of a lone item, the one that the pace holds back: in a flood of one series every
// take is one, and a pass that went on would keep its loop from every other message for a gap a take. The store's
// wake-up, posted again as the pass ends, brings the next take behind what else waits for the loop.
template <class Store, class Pace, class Deliver>
std::size_t DeliverMerged(Store& store, Pace& pace, TMergingPass pass, Deliver&& deliver) {
  const TResendOnExit resend(store);
  const TStopwatch slice;
  std::size_t served = 0;
  while (served < pass.nMost && (served < pass.nFewest || slice.ElapsedNanos() <= pass.nNanos)) {
    const std::size_t waiting = store.Count();
    pace.AwaitTake(waiting);
    const auto item = store.GetWhileDraining();
    if (!item) break;
    ++served;
    deliver(*item);
    if (waiting == 1) break;
  }
  return served;
}

}  // namespace velmar
