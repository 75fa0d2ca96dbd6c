/*
 * Walks the bars in order and records a break when the close crosses the latest confirmed swing
 * high or low. Swings enter through two positions in the callers' lists, which advance as their
 * detection bars are reached. The trend left by the previous break decides how the next one is
 * classed. When bars are recomputed, Analyze rebuilds this state from the swings and the remaining
 * breaks, so the swing lists must be up to date before it is called.
 */
#include "indicators/market/smc_market_structure.h"

#include <algorithm>

#include "indicators/classic/classic_bars.h"

namespace velmar {

TSMCMarketStructure::TSMCMarketStructure(TSMCStructureLevel a_Level, TCustomCalcSGDB& a_pdbData,
                                         bool a_bConfluenceFilter)
    : m_pdbData(a_pdbData), m_Level(a_Level), m_bConfluenceFilter(a_bConfluenceFilter) {
  Clear();
}

void TSMCMarketStructure::Clear() {
  m_lstBreaks.clear();
  m_nTrend = 0;
  m_dTopY = m_dBtmY = 0;
  // True means that the level has not been broken yet. The flags can start true because a level of
  // 0 never gives a break.
  m_bTopCross = m_bBtmCross = true;
  m_dPrevClose = 0;
  m_nSwingIdx = m_nSwingSwingIdx = 0;
  m_dSwingTopY = m_dSwingBtmY = 0;
  m_qidLastHighDetect = m_qidLastLowDetect = TQuoteIdentifier{};
  m_nLastProcessed = -1;
}

// Takes the swings detected up to q, by detection bar and not by pivot bar, so that no bar uses a
// swing before it was confirmed. The later swing replaces the earlier one and can be broken anew.
void TSMCMarketStructure::ConsumeOwn(const std::vector<TSMCSwingPoint>& a_lstSwings, const TQuoteIdentifier& q) {
  for (; m_nSwingIdx < a_lstSwings.size() && !(a_lstSwings[m_nSwingIdx].QuoteIDDetected > q); ++m_nSwingIdx) {
    const TSMCSwingPoint& p = a_lstSwings[m_nSwingIdx];
    if (p.SwingType == TSMCSwingType::stSwingHigh) {
      m_dTopY = p.dPrice;
      m_qidTopX = p.QuoteID;
      m_qidLastHighDetect = p.QuoteIDDetected;
      m_bTopCross = true;
    } else {
      m_dBtmY = p.dPrice;
      m_qidBtmX = p.QuoteID;
      m_qidLastLowDetect = p.QuoteIDDetected;
      m_bBtmCross = true;
    }
  }
}

// Keeps only the latest swing-level prices, which Analyze compares with its own levels to leave
// out shared ones.
void TSMCMarketStructure::ConsumeSwingLevel(const std::vector<TSMCSwingPoint>& a_lstSwings, const TQuoteIdentifier& q) {
  for (; m_nSwingSwingIdx < a_lstSwings.size() && !(a_lstSwings[m_nSwingSwingIdx].QuoteIDDetected > q);
       ++m_nSwingSwingIdx) {
    const TSMCSwingPoint& p = a_lstSwings[m_nSwingSwingIdx];
    (p.SwingType == TSMCSwingType::stSwingHigh ? m_dSwingTopY : m_dSwingBtmY) = p.dPrice;
  }
}

void TSMCMarketStructure::Analyze(const std::vector<TSMCSwingPoint>& a_lstSwings,
                                  const std::vector<TSMCSwingPoint>* a_lstSwingSwings, std::int32_t a_nStart) {
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  std::int32_t start = 0;
  if (a_nStart <= 0) {
    Clear();
  } else if (a_nStart > m_nLastProcessed) {
    start = m_nLastProcessed + 1;
  } else {
    // Back to the state at the bar before the start.
    m_pdbData.GoToIndex(a_nStart - 1);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    // The first bar computed again needs the close before it for the crossing test.
    m_dPrevClose = m_pdbData.GetValueByType(bar::Close);
    while (!m_lstBreaks.empty() && m_lstBreaks.back().QuoteIDBreak > q) m_lstBreaks.pop_back();
    // The levels are cleared and the swings replayed from the beginning, because the current ones
    // may come from swings detected after q.
    m_dTopY = m_dBtmY = 0;
    m_nSwingIdx = 0;
    m_qidLastHighDetect = m_qidLastLowDetect = TQuoteIdentifier{};
    ConsumeOwn(a_lstSwings, q);
    m_nSwingSwingIdx = 0;
    m_dSwingTopY = m_dSwingBtmY = 0;
    if (a_lstSwingSwings) ConsumeSwingLevel(*a_lstSwingSwings, q);
    m_nTrend = 0;
    bool bUp = false;
    bool bDown = false;
    TQuoteIdentifier Qu;
    TQuoteIdentifier Qd;
    // The breaks are in time order, so the last one gives the trend, and Qu and Qd end as the
    // latest break on each side.
    for (const TSMCStructureBreak& b : m_lstBreaks) {
      if (b.Trend == TSMCTrend::trBullish) {
        m_nTrend = 1;
        Qu = b.QuoteIDBreak;
        bUp = true;
      } else {
        m_nTrend = -1;
        Qd = b.QuoteIDBreak;
        bDown = true;
      }
    }
    // A level can be broken if there was no upward break yet or if its swing was detected after
    // the last one. A swing detected on the breaking bar itself does not count as later: the loop
    // below takes in swings before it tests, so that break used it up.
    m_bTopCross = !bUp || (m_dTopY > 0 && m_qidLastHighDetect > Qu);
    m_bBtmCross = !bDown || (m_dBtmY > 0 && m_qidLastLowDetect > Qd);
    start = a_nStart;
  }
  const std::int32_t Count = m_pdbData.GetSize();
  for (std::int32_t i = start; i < Count; ++i) {
    m_pdbData.GoToIndex(i);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    const double close = m_pdbData.GetValueByType(bar::Close);
    const double open = m_pdbData.GetValueByType(bar::Open);
    const double high = m_pdbData.GetValueByType(bar::High);
    const double low = m_pdbData.GetValueByType(bar::Low);
    bool bBullAllowed = true;
    bool bBearAllowed = true;
    if (m_bConfluenceFilter) {
      // Compares the wicks: with open 10, close 11, high 13 and low 9.5 the upper is 2 and the
      // lower 0.5, so only a bullish break may pass. Equal wicks allow neither.
      const double upper = high - std::max(open, close);
      const double lower = std::min(open, close) - low;
      bBullAllowed = upper > lower;
      bBearAllowed = lower > upper;
    }
    // Both lists are taken in before the tests, so a swing detected on this bar can already be
    // broken by its close.
    if (a_lstSwingSwings) ConsumeSwingLevel(*a_lstSwingSwings, q);
    ConsumeOwn(a_lstSwings, q);
    // A real crossing is needed: if the previous close was already above a newly detected high, no
    // break comes until a close has returned to it or below. An internal level equal to the
    // current swing-level price is left out.
    if (m_dTopY > 0 && m_bTopCross && close > m_dTopY && m_dPrevClose <= m_dTopY && bBullAllowed &&
        (!a_lstSwingSwings || m_dTopY != m_dSwingTopY)) {
      // Only a break against the trend is a change of character; the first one, with a trend of 0,
      // counts as a break of structure.
      m_lstBreaks.push_back({.QuoteIDStart = m_qidTopX,
                             .QuoteIDBreak = q,
                             .dLevel = m_dTopY,
                             .StructType = m_nTrend == -1 ? TSMCStructureType::stCHoCH : TSMCStructureType::stBOS,
                             .Level = m_Level,
                             .Trend = TSMCTrend::trBullish});
      // The level is used up, so further crossings add nothing until another swing high is taken
      // in.
      m_bTopCross = false;
      m_nTrend = 1;
    }
    if (m_dBtmY > 0 && m_bBtmCross && close < m_dBtmY && m_dPrevClose >= m_dBtmY && bBearAllowed &&
        (!a_lstSwingSwings || m_dBtmY != m_dSwingBtmY)) {
      m_lstBreaks.push_back({.QuoteIDStart = m_qidBtmX,
                             .QuoteIDBreak = q,
                             .dLevel = m_dBtmY,
                             .StructType = m_nTrend == 1 ? TSMCStructureType::stCHoCH : TSMCStructureType::stBOS,
                             .Level = m_Level,
                             .Trend = TSMCTrend::trBearish});
      m_bBtmCross = false;
      m_nTrend = -1;
    }
    // Updated on every bar, with or without a break, since the next bar tests its crossing against
    // it.
    m_dPrevClose = close;
  }
  // With an empty series this is -1, so a later call with a positive start begins at bar 0.
  m_nLastProcessed = Count - 1;
  m_pdbData.GoToIndex(nBack);
}

}  // namespace velmar
