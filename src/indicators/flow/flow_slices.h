// How long one slice of a trade-flow calculator's full walk may run before it gives the calculation thread back, and
// how often the walk looks at the time. A walk keeps one TFlowSlice on its stack for the slice it runs; the budget is
// read and, by tests, set on the calculation thread only.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace velmar {

struct TFlowSliceBudget {
  std::int64_t nNanos = 30'000'000;  // a slice yields at a check once it has run this long
  std::int32_t nPages = 100;         // a walk by pages checks after so many pages
  std::int64_t nTrades = 409'600;    // or so many trades, whichever comes first
  std::int64_t nItems = 40'960;      // a walk by items checks after so many
};

const TFlowSliceBudget& FlowSliceBudget();
// Replaces the budget; tests use it to force many small slices.
void SetFlowSliceBudget(const TFlowSliceBudget& a_Budget);

// The slice that a walk is running: counts what it did since the last check and answers, at a check, whether the
// time is spent.
class TFlowSlice {
 public:
  TFlowSlice() : m_Budget(FlowSliceBudget()) {}

  // One more page of nTrades items is done; checks every nPages pages or nTrades trades.
  bool PageDone(std::int64_t nTrades) {
    ++m_nPages;
    m_nCount += nTrades;
    if (m_nPages < m_Budget.nPages && m_nCount < m_Budget.nTrades) return false;
    m_nPages = 0;
    m_nCount = 0;
    return Spent();
  }
  // nItems more items are done; checks every nItems of the budget.
  bool ItemsDone(std::int64_t nItems = 1) {
    m_nCount += nItems;
    if (m_nCount < m_Budget.nItems) return false;
    m_nCount = 0;
    return Spent();
  }
  // The time alone, for walks that check after every page.
  bool Spent() const { return m_Watch.ElapsedNanos() >= m_Budget.nNanos; }
  std::int64_t ElapsedNanos() const { return m_Watch.ElapsedNanos(); }

 private:
  TFlowSliceBudget m_Budget;
  TStopwatch m_Watch;
  std::int32_t m_nPages = 0;
  std::int64_t m_nCount = 0;
};

}  // namespace velmar
