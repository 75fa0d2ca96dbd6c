/*
 * Detect finds gaps by looking at three bars ending at i, and UpdateFill then marks those that
 * price has filled. Both can be repeated from an earlier bar: Detect drops the gaps created since
 * and takes their moves out of the running sum, and UpdateFill reopens gaps filled since. Detect
 * has to run first, since UpdateFill only works on the gaps in the list. Both put the cursor back
 * where it was.
 */
#include "indicators/market/smc_fair_value_gap.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "indicators/market/smc_bars.h"

namespace velmar {

TSMCFairValueGapDetector::TSMCFairValueGapDetector(bool a_bAutoThreshold, TCustomCalcSGDB& a_pdbData)
    : m_bAutoThreshold(a_bAutoThreshold), m_pdbData(a_pdbData) {}

// The sum and the moves are cleared together, because a later rewind subtracts the stored moves
// from the sum.
void TSMCFairValueGapDetector::Clear() {
  m_lstGaps.clear();
  m_nLastProcessed = -1;
  m_dCumAbsDelta = 0;
  m_lstAddedMoves.clear();
}

bool TSMCFairValueGapDetector::MoveAtCursor(double& dMove) {
  const double open = m_pdbData.GetValueByType(bar::Open);
  // The move is relative to the open, so an open of 0 has none and dMove is left untouched.
  if (open == 0) return false;
  dMove = (m_pdbData.GetValueByType(bar::Close) - open) / open * 100;
  return true;
}

void TSMCFairValueGapDetector::Detect(std::int32_t a_nStart) {
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  std::int32_t i0 = 2;
  if (a_nStart <= 0) {
    Clear();
  } else if (a_nStart > m_nLastProcessed) {
    // Nothing before a_nStart has changed, so the pass continues after the last processed bar; the
    // third bar of a gap is at index 2 at the earliest.
    i0 = std::max(m_nLastProcessed + 1, 2);
  } else {
    m_pdbData.GoToIndex(a_nStart - 1);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    while (!m_lstGaps.empty() && m_lstGaps.back().QuoteIDCreated > q) m_lstGaps.pop_back();
    i0 = std::max(a_nStart, 2);
    // The moves that the earlier passes added for the middle bars examined again, as they added them.
    if (m_bAutoThreshold) {
      // Bar i examines middle bar i - 1, so a restart at i0 = 10 takes back the moves of bars 9
      // and later and keeps the entries 0 .. 8.
      for (std::int32_t j = i0 - 1; j < std::ssize(m_lstAddedMoves); ++j) m_dCumAbsDelta -= m_lstAddedMoves[j];
      m_lstAddedMoves.resize(static_cast<std::size_t>(std::min<std::int32_t>(i0 - 1, std::ssize(m_lstAddedMoves))));
    }
  }
  const std::int32_t Count = m_pdbData.GetSize();
  // The last middle bar is Count - 2, so Count - 1 entries make every write in the loop valid.
  // Entry 0 is never a middle bar and stays 0.
  if (m_bAutoThreshold && Count - 1 > std::ssize(m_lstAddedMoves))
    m_lstAddedMoves.resize(static_cast<std::size_t>(Count - 1), 0);
  for (std::int32_t i = i0; i < Count; ++i) {
    m_pdbData.GoToIndex(i - 1);
    const double closeMid = m_pdbData.GetValueByType(bar::Close);
    const TQuoteIdentifier qidMid = m_pdbData.GetQuoteID();
    double move = 0;
    double threshold = 0;
    bool bMoved = true;
    if (m_bAutoThreshold) {
      // A middle bar without a move is stored as 0, adds nothing to the sum and cannot form a gap
      // in automatic mode.
      bMoved = MoveAtCursor(move);
      m_lstAddedMoves[i - 1] = bMoved ? std::abs(move) : 0;
      if (bMoved) {
        m_dCumAbsDelta += std::abs(move);
        // The sum already includes this bar's own move. At i = 4 with moves of 1, 2 and 3 the
        // threshold is 6 / 4 * 2 = 3, so the last move of 3 is not enough.
        threshold = m_dCumAbsDelta / i * 2;  // over the bar index, not the number of moves
      }
    }
    m_pdbData.GoToIndex(i - 2);
    const double high1 = m_pdbData.GetValueByType(bar::High);
    const double low1 = m_pdbData.GetValueByType(bar::Low);
    m_pdbData.GoToIndex(i);
    const double high3 = m_pdbData.GetValueByType(bar::High);
    const double low3 = m_pdbData.GetValueByType(bar::Low);
    const TQuoteIdentifier qid3 = m_pdbData.GetQuoteID();
    const bool bBigUp = !m_bAutoThreshold || (bMoved && move > threshold);
    const bool bBigDown = !m_bAutoThreshold || (bMoved && -move > threshold);
    // With a first high of 10 and a third low of 12 the gap is 10 .. 12, provided that the middle
    // bar closed above 10. Bars that merely touch leave no gap.
    if (low3 > high1 && closeMid > high1 && bBigUp) {
      m_lstGaps.push_back({.QuoteID = qidMid,
                           .QuoteIDCreated = qid3,
                           .dHigh = low3,
                           .dLow = high1,
                           .Trend = TSMCTrend::trBullish,
                           .bMitigated = false,
                           .QuoteIDMitigated = {}});
    }
    if (high3 < low1 && closeMid < low1 && bBigDown) {
      m_lstGaps.push_back({.QuoteID = qidMid,
                           .QuoteIDCreated = qid3,
                           .dHigh = low1,
                           .dLow = high3,
                           .Trend = TSMCTrend::trBearish,
                           .bMitigated = false,
                           .QuoteIDMitigated = {}});
    }
  }
  m_nLastProcessed = Count - 1;
  m_pdbData.GoToIndex(nBack);
}

void TSMCFairValueGapDetector::UpdateFill(std::int32_t a_nStart, std::int32_t a_nCount) {
  const std::int32_t start = std::max(a_nStart, 0);
  if (start >= a_nCount) return;
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  // Fills found at bar start or later are undone, as those bars may have changed; earlier fills
  // stand.
  if (start > 0) {
    m_pdbData.GoToIndex(start - 1);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    for (TSMCFairValueGap& gap : m_lstGaps) {
      if (gap.bMitigated && gap.QuoteIDMitigated > q) {
        gap.bMitigated = false;
        gap.QuoteIDMitigated = {};
      }
    }
  }
  for (TSMCFairValueGap& gap : m_lstGaps) {
    if (gap.bMitigated) continue;
    const bool bBull = gap.Trend == TSMCTrend::trBullish;
    // The bars not later than its third bar are skipped.
    const std::int32_t first = std::max(start, SMCFirstBar(m_pdbData, gap.QuoteIDCreated, a_nCount, true));
    // A gap that was still open before start needs only the bars from start on, as earlier passes
    // tested the others.
    for (std::int32_t i = first; i < a_nCount; ++i) {
      m_pdbData.GoToIndex(i);
      // Reaching into the gap does not fill it: a bullish gap of 10 .. 12 stays open at a low of
      // 11 and is filled at 10.
      if (bBull ? m_pdbData.GetValueByType(bar::Low) <= gap.dLow : m_pdbData.GetValueByType(bar::High) >= gap.dHigh) {
        gap.bMitigated = true;
        gap.QuoteIDMitigated = m_pdbData.GetQuoteID();
        break;
      }
    }
  }
  m_pdbData.GoToIndex(nBack);
}

}  // namespace velmar
