// When a loop's wait awake for what comes next pays: the rule that each loop that waits awake after live data, after
// an answer or after a message of a burst applies to its own items, and the processor time that it may spend on waits
// that did not pay. Used by the loop's own thread, save the loops that await answers, which share one under a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmar {

// A wait awake after an item pays only when the next comes within it: then the next hand-over finds the loop running
// and costs neither a wake-up call nor a wait for a processor. So a loop waits awake after an item only while its
// last items have come closer together than the wait lasts, and not once one has come after a longer gap: items of a
// quiet asset, or requests that a host sends far apart, let it sleep at once. The first item, with no gap before it,
// counts as close.
//
// A wait that ended without an item took its processor for nothing. Such waits draw on a budget, a share of the time
// (kBudgetShare) that builds up to at most kMostBudget: a wait is let start only when what is left holds it whole, and
// once it does not the loop sleeps after its items until the budget has grown again. Waits that an item ended cost
// nothing: a loop that items keep busy spends its processor on them.
//
// Times in nanoseconds of the library's clock (GetNanoTickCount), which tests drive.
class TAwakeWaitRule {
 public:
  // The gaps before the last this many items must all be shorter than the wait.
  static constexpr std::size_t kGaps = 2;
  // The share of the time that waits which did not pay may take, as a fraction: 1 in kBudgetShare.
  static constexpr std::int64_t kBudgetShare = 40;
  // What the budget builds up to: forty waits after live data that ended without an item, or a quiet 0.4 s.
  static constexpr std::int64_t kMostBudget = 10'000'000;

  explicit constexpr TAwakeWaitRule(std::int64_t wait) noexcept : m_nWait(wait) {}

  std::int64_t Wait() const { return m_nWait; }

  // An item came at `at`, so long after the last. One that comes before the last, as a post's time may, makes a gap
  // of none.
  void Came(std::int64_t at);
  // An item came so long after the loop began to wait for it, or to sleep.
  void Gap(std::int64_t gap);

  // Whether the recent items came closer together than the wait.
  bool Close() const;

  // How long a wait awake that starts at `now` may last: the wait, if the recent items came close together and the
  // budget left holds it; 0 when the loop is to sleep.
  std::int64_t Allowed(std::int64_t now);

  // The wait that began at `since` ended without an item: as much of it as had passed when the next item comes, or
  // the budget is next looked at, comes out of the budget.
  void Lapsed(std::int64_t since);

  // The budget that is left at `now`, once what a lapsed wait took has come out of it.
  std::int64_t Budget(std::int64_t now);

 private:
  const std::int64_t m_nWait;
  std::int64_t m_nLast = 0;  // when the last item came; 0 before the first
  std::array<std::int64_t, kGaps> m_arGaps{};
  std::int64_t m_nBudget = kMostBudget;
  std::int64_t m_nBudgetAt = 0;     // when the budget was last brought up to date; 0 before
  std::int64_t m_nLapsedSince = 0;  // when the wait that lapsed began, while it is not charged; 0 when none
};

}  // namespace velmar
