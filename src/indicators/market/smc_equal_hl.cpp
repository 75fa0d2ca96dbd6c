/*
 * Confirms pivots N bars after they occur and compares each with the previous pivot of its own
 * side. Detect starts over, continues after the last processed bar, or drops what was detected
 * from the start bar on and replays it. Highs and lows have separate pivot lists but share one
 * result list. The cursor is put back at the end.
 */
#include "indicators/market/smc_equal_hl.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "model/market/indicator_data_types.h"

namespace velmar {
namespace {

// The lists grow in order of detection, so whatever has to go is at the end and the loop can stop
// at the first entry not later than q.
template <class T>
void DropDetectedAfter(std::vector<T>& list, const TQuoteIdentifier& q) {
  while (!list.empty() && list.back().QuoteIDDetect > q) list.pop_back();
}

}  // namespace

TSMCEqualHLDetector::TSMCEqualHLDetector(std::int32_t a_nBarsConfirm, double a_dThreshold, TCustomCalcSGDB& a_pdbData)
    : m_nBarsConfirm(a_nBarsConfirm), m_dThreshold(a_dThreshold), m_pdbData(a_pdbData) {
  // The 200-bar average true range, with Welles' smoothing.
  m_Threshold = std::make_unique<TSMCSubCalculator>(
      a_pdbData, IndicatorType::itTR,
      ParamArray{ParamRec{.Name = "nSmoothPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = 200},
                 ParamRec{.Name = "kaType",
                          .ParamType = TLanguageDataType::dtInteger,
                          .Value = static_cast<std::int64_t>(RuvAverageType::kaWelles)}});
}

void TSMCEqualHLDetector::Clear() {
  m_lstEqualHL.clear();
  m_lstHighPivots.clear();
  m_lstLowPivots.clear();
  m_nLastProcessed = -1;
}

void TSMCEqualHLDetector::Detect(std::int32_t a_nStart) {
  const std::int32_t N = m_nBarsConfirm;
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  // A pivot needs N bars on both sides, so 2N is the first bar that can confirm one: with N = 3,
  // bar 6 confirms bar 3 against bars 0 .. 6.
  std::int32_t start = 2 * N;
  if (a_nStart <= 0) {
    Clear();
  } else if (a_nStart > m_nLastProcessed) {
    start = std::max(m_nLastProcessed + 1, 2 * N);
  } else {
    // What counts is the confirmation bar: a pivot before a_nStart that was confirmed at or after
    // it is dropped and tested again.
    m_pdbData.GoToIndex(a_nStart - 1);
    const TQuoteIdentifier q = m_pdbData.GetQuoteID();
    DropDetectedAfter(m_lstEqualHL, q);
    DropDetectedAfter(m_lstHighPivots, q);
    DropDetectedAfter(m_lstLowPivots, q);
    start = std::max(a_nStart, 2 * N);
  }
  const std::int32_t Count = m_pdbData.GetSize();
  for (std::int32_t i = start; i < Count; ++i) {
    m_pdbData.GoToIndex(i);
    const TQuoteIdentifier qidI = m_pdbData.GetQuoteID();
    const double atr = m_Threshold->ValueAt(i);
    // A threshold of 0 turns matching off, so pivots are still collected while the average true
    // range is not positive.
    const double t = atr > 0 ? atr * m_dThreshold : 0;
    const std::int32_t c = i - N;
    m_pdbData.GoToIndex(c);
    const double high = m_pdbData.GetValueByType(bar::High);
    const double low = m_pdbData.GetValueByType(bar::Low);
    const TQuoteIdentifier qidC = m_pdbData.GetQuoteID();
    bool bHigh = true;
    bool bLow = true;
    for (std::int32_t j = c - N; j <= i && (bHigh || bLow); ++j) {
      if (j == c) continue;
      m_pdbData.GoToIndex(j);
      // A tie disqualifies the bar, so two equal highs within N bars of each other are both
      // rejected.
      if (!(high > m_pdbData.GetValueByType(bar::High))) bHigh = false;
      if (!(low < m_pdbData.GetValueByType(bar::Low))) bLow = false;
    }
    const auto pivot = [&](std::vector<TSMCPivot>& pivots, double price, bool bIsHigh) {
      // With a range of 20 and a factor of 0.1, t is 2: pivots at 100 and 101.5 match, pivots at
      // 100 and 102 do not.
      if (!pivots.empty() && t > 0 && std::abs(price - pivots.back().dPrice) < t) {
        m_lstEqualHL.push_back({.QuoteID1 = pivots.back().QuoteID,
                                .QuoteID2 = qidC,
                                .dPrice1 = pivots.back().dPrice,
                                .dPrice2 = price,
                                .bIsHigh = bIsHigh,
                                .QuoteIDDetect = qidI});
      }
      // Added whether it matched or not, so the next pivot is compared with this one.
      pivots.push_back({.QuoteID = qidC, .QuoteIDDetect = qidI, .dPrice = price});
    };
    if (bHigh) pivot(m_lstHighPivots, high, true);
    if (bLow) pivot(m_lstLowPivots, low, false);
  }
  m_nLastProcessed = Count - 1;
  m_pdbData.GoToIndex(nBack);
}

}  // namespace velmar
