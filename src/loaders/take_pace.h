// How often a receiver takes from a store whose waiting item merges the newer ones of its key, such as a series' bar.
#pragma once

#include <chrono>
#include <cstddef>

namespace velmar {

// In a flood of one series' bars, a receiver that takes the bar as soon as it waits takes one bar for each that comes:
// each is then a list of its own, which the sender makes, fills and hands over under the store's lock, where a bar
// that waits would only have had the newer one merged into it; and the two threads contend for that lock for every
// bar. So a take that would find a single item waiting is made no sooner than c_Gap after the one before: that item
// meanwhile merges whatever its key brings, and the flood costs a take every c_Gap. A take that finds the store empty
// ends the drain at once, and one that finds more keys waiting is made at once, for the merging would not lessen them.
// The first take after a quiet moment waits for nothing. Real time, which tests do not drive: this only trades a bar's
// wait of a few microseconds for the threads' time, and changes nothing that reaches the receiver.
class TMergingTakePace {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::microseconds c_Gap{50};

  // When a take that would find `waiting` items is due, at `now`.
  TClock::time_point DueAt(TClock::time_point now, std::size_t waiting) const {
    if (waiting != 1 || m_LastTake + c_Gap <= now) return now;
    return m_LastTake + c_Gap;
  }
  void Taken(TClock::time_point now) { m_LastTake = now; }

  // Waits awake until the take is due, and counts it as made then.
  void AwaitTake(std::size_t waiting);

 private:
  TClock::time_point m_LastTake{};
};

}  // namespace velmar
