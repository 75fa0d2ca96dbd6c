/*
 * Turns structure breaks into order blocks, then looks for the bar that trades through each block.
 * Detect walks back from a break towards the swing it broke, picks the extreme bar that passes the
 * range filter and appends a block for it. UpdateMitigation scans the bars after a block's
 * creation and marks the first one that crosses its far edge. Both share m_lstBlocks and the
 * cursor of the base series, which they put back, and Detect has to run first for new blocks to be
 * followed.
 */
#include "indicators/market/smc_order_block.h"

#include <algorithm>

#include "indicators/classic/classic_bars.h"
#include "indicators/market/smc_bars.h"
#include "model/market/indicator_data_types.h"

namespace velmar {
namespace {

ParamArray FilterParams(TSMCOBFilter Filter) {
  if (Filter == TSMCOBFilter::obfCMR) return {};
  return {ParamRec{.Name = "nSmoothPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = 200},
          ParamRec{.Name = "kaType",
                   .ParamType = TLanguageDataType::dtInteger,
                   .Value = static_cast<std::int64_t>(RuvAverageType::kaWelles)}};
}

}  // namespace

TSMCOrderBlockDetector::TSMCOrderBlockDetector(std::int32_t a_nMaxBlocks, TSMCStructureLevel a_Level,
                                               TSMCOBMitigation a_OBMitigation, TSMCOBFilter a_OBFilter,
                                               TCustomCalcSGDB& a_pdbData)
    : m_nMaxBlocks(a_nMaxBlocks),
      m_Level(a_Level),
      m_OBMitigation(a_OBMitigation),
      m_OBFilter(a_OBFilter),
      m_pdbData(a_pdbData) {
  // The 200-bar average true range (Welles' smoothing) or the cumulative mean range.
  m_Threshold = std::make_unique<TSMCSubCalculator>(
      a_pdbData, a_OBFilter == TSMCOBFilter::obfCMR ? IndicatorType::itCMR : IndicatorType::itTR,
      FilterParams(a_OBFilter));
}

void TSMCOrderBlockDetector::Clear() {
  m_lstBlocks.clear();
  m_nLastProcessed = -1;
  m_nBreakCursor = 0;
}

void TSMCOrderBlockDetector::Detect(const std::vector<TSMCStructureBreak>& a_lstBreaks, std::int32_t a_nStart) {
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  if (a_nStart <= 0) {
    Clear();
  } else if (a_nStart <= m_nLastProcessed) {
    // The bar before a_nStart is the last one still valid, so blocks created later go. With 500
    // bars examined, a_nStart 499 rolls back here, while 500 keeps everything and goes on from the
    // break cursor.
    m_pdbData.GoToIndex(a_nStart - 1);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    while (!m_lstBlocks.empty() && m_lstBlocks.back().QuoteIDCreated > q) m_lstBlocks.pop_back();
    // The list of breaks may have become shorter since the last call, so the cursor is clamped
    // before it is used as an index.
    m_nBreakCursor = std::min(m_nBreakCursor, a_lstBreaks.size());
    while (m_nBreakCursor > 0 && a_lstBreaks[m_nBreakCursor - 1].QuoteIDBreak > q) --m_nBreakCursor;
  }
  const std::int32_t Count = m_pdbData.GetSize();
  for (std::size_t k = m_nBreakCursor; k < a_lstBreaks.size(); ++k) {
    const TSMCStructureBreak& b = a_lstBreaks[k];
    const bool bBull = b.Trend == TSMCTrend::trBullish;
    double bestLow = 99999999.0;
    double bestHigh = 0.0;
    TQuoteIdentifier best;
    bool bFound = false;
    for (std::int32_t n = SMCFirstBar(m_pdbData, b.QuoteIDBreak, Count, false) - 1; n >= 0; --n) {
      m_pdbData.GoToIndex(n);
      const TQuoteIdentifier q = m_pdbData.GetQuoteID();
      // The scan goes back in time and ends at the swing bar, which is itself no candidate.
      if (!(q > b.QuoteIDStart)) break;
      const double high = m_pdbData.GetValueByType(bar::High);
      const double low = m_pdbData.GetValueByType(bar::Low);
      const double t = m_Threshold->ValueAt(n);
      // A threshold of 0, which also stands for no value, rejects the bar. With t at 1.5 a range
      // of 2.9 passes and one of 3.0 does not.
      if (!(t > 0 && high - low < 2 * t)) continue;
      // The comparison is strict and the scan runs backwards, so of equal extremes the later bar
      // wins. Both prices are taken from that same bar.
      if (bBull ? low < bestLow : high > bestHigh) {
        bestLow = low;
        bestHigh = high;
        best = q;
        bFound = true;
      }
    }
    if (bFound) {
      m_lstBlocks.push_back({.QuoteID = best,
                             .QuoteIDCreated = b.QuoteIDBreak,
                             .dHigh = bestHigh,
                             .dLow = bestLow,
                             .Level = b.Level,
                             .Trend = b.Trend,
                             .bMitigated = false,
                             .QuoteIDMitigated = {}});
    }
  }
  // Breaks that gave no block count as examined too; they are looked at again only after a
  // rollback.
  m_nBreakCursor = a_lstBreaks.size();
  m_nLastProcessed = Count - 1;
  m_pdbData.GoToIndex(nBack);
}

void TSMCOrderBlockDetector::UpdateMitigation(std::int32_t a_nStart, std::int32_t a_nCount) {
  const std::int32_t start = std::max(a_nStart, 0);
  if (start >= a_nCount) return;
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  // Marks set at bar start or later are taken back, because those bars may have changed, and the
  // scan below decides them again.
  if (start > 0) {
    m_pdbData.GoToIndex(start - 1);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    for (TSMCOrderBlock& block : m_lstBlocks) {
      if (block.bMitigated && block.QuoteIDMitigated > q) {
        block.bMitigated = false;
        block.QuoteIDMitigated = {};
      }
    }
  }
  const bool bClose = m_OBMitigation == TSMCOBMitigation::obmClose;
  for (TSMCOrderBlock& block : m_lstBlocks) {
    if (block.bMitigated) continue;
    const bool bBull = block.Trend == TSMCTrend::trBullish;
    // The bars not later than its creation are skipped.
    const std::int32_t first = std::max(start, SMCFirstBar(m_pdbData, block.QuoteIDCreated, a_nCount, true));
    for (std::int32_t i = first; i < a_nCount; ++i) {
      m_pdbData.GoToIndex(i);
      const TQuoteIdentifier q = m_pdbData.GetQuoteID();
      // Touching the edge is not enough: a bullish block with dLow 10.00 survives a low of 10.00
      // and is mitigated at 9.99.
      const bool bHit =
          bBull ? (bClose ? m_pdbData.GetValueByType(bar::Close) : m_pdbData.GetValueByType(bar::Low)) < block.dLow
                : (bClose ? m_pdbData.GetValueByType(bar::Close) : m_pdbData.GetValueByType(bar::High)) > block.dHigh;
      if (bHit) {
        block.bMitigated = true;
        block.QuoteIDMitigated = q;
        break;
      }
    }
  }
  m_pdbData.GoToIndex(nBack);
}

}  // namespace velmar
