/*
 * Finds swings by comparing the bar N bars back with the highest high and lowest low of the N bars
 * since. The outcome drives a two-way state, m_OSType, and a swing is recorded only when that
 * state flips, which is what makes highs and lows alternate. Detect can resume or roll back
 * because each swing keeps the index of its confirmation bar.
 */
#include "indicators/market/smc_swing_detector.h"

#include <algorithm>

#include "indicators/classic/classic_bars.h"

namespace velmar {
namespace {

ParamArray PeriodParams(std::int32_t n) {
  return {ParamRec{.Name = "Period", .ParamType = TLanguageDataType::dtInteger, .Value = n}};
}

// Strict, and satisfied when either side is NaN.
bool Above(double a, double b) { return !(a <= b); }
bool Below(double a, double b) { return !(a >= b); }

}  // namespace

TSMCSwingDetector::TSMCSwingDetector(std::int32_t a_nSwingLength, TCustomCalcSGDB& a_pdbData)
    : m_nSwingLength(a_nSwingLength), m_pdbData(a_pdbData) {
  // Without the asset on this side neither is had; both then read 0 at every bar.
  m_Highest = std::make_unique<TSMCSubCalculator>(a_pdbData, IndicatorType::itHighest, PeriodParams(a_nSwingLength));
  m_Lowest = std::make_unique<TSMCSubCalculator>(a_pdbData, IndicatorType::itLowest, PeriodParams(a_nSwingLength));
  Clear();
}

void TSMCSwingDetector::Clear() {
  m_lstSwings.clear();
  // Starting in the high state means that the first swing recorded is a low.
  m_OSType = TSMCSwingType::stSwingHigh;
  m_nLastDetected = -1;
}

TSMCSwingLabel TSMCSwingDetector::LabelOf(TSMCSwingType Type, double x) const {
  const auto last = std::find_if(m_lstSwings.rbegin(), m_lstSwings.rend(),
                                 [Type](const TSMCSwingPoint& p) { return p.SwingType == Type; });
  // The first swing of its kind has no label. An equal price counts as lower: a high at the
  // previous high's price is slLH.
  if (last == m_lstSwings.rend()) return TSMCSwingLabel::slNone;
  if (Type == TSMCSwingType::stSwingHigh) return x > last->dPrice ? TSMCSwingLabel::slHH : TSMCSwingLabel::slLH;
  return x > last->dPrice ? TSMCSwingLabel::slHL : TSMCSwingLabel::slLL;
}

std::int32_t TSMCSwingDetector::Detect(std::int32_t a_nStart) {
  const std::int32_t N = m_nSwingLength;
  std::int32_t start = 0;
  if (a_nStart <= 0) {
    Clear();
    start = N;
  } else if (a_nStart > m_nLastDetected) {
    // Goes on right after the last bar done, even when a_nStart lies further on, so no bar is left
    // out.
    start = m_nLastDetected + 1;
  } else {
    while (!m_lstSwings.empty() && m_lstSwings.back().nDetectedIndex >= a_nStart) m_lstSwings.pop_back();
    // The state changes only when a swing is added, so the last swing left gives the state at the
    // rollback point.
    m_OSType = m_lstSwings.empty() ? TSMCSwingType::stSwingHigh : m_lstSwings.back().SwingType;
    start = a_nStart;
  }
  // Bar a - N must exist: with N at 5 the first confirmation bar is 5, which tests bar 0 against
  // bars 1 to 5.
  start = std::max(start, N);
  const auto nBefore = static_cast<std::int32_t>(m_lstSwings.size());
  const std::int32_t Count = m_pdbData.GetSize();
  if (Count < N + 1) return nBefore;
  const std::int32_t nBack = m_pdbData.GetActualIndex();
  for (std::int32_t a = start; a < Count; ++a) {
    const double Hmax = m_Highest->ValueAt(a);
    const double Lmin = m_Lowest->ValueAt(a);
    // ValueAt has moved the cursor, so it is placed explicitly before each read.
    m_pdbData.GoToIndex(a);
    const TQuoteIdentifier qidA = m_pdbData.GetQuoteID();
    m_pdbData.GoToIndex(a - N);
    const double high = m_pdbData.GetValueByType(bar::High);
    const double low = m_pdbData.GetValueByType(bar::Low);
    const TQuoteIdentifier qidP = m_pdbData.GetQuoteID();
    const TSMCSwingType S = m_OSType;
    // The high is tested first, so a bar that stands out on both sides counts as a high.
    if (Above(high, Hmax))
      m_OSType = TSMCSwingType::stSwingHigh;
    else if (Below(low, Lmin))
      m_OSType = TSMCSwingType::stSwingLow;
    if (m_OSType == S) continue;
    const double price = m_OSType == TSMCSwingType::stSwingHigh ? high : low;
    m_lstSwings.push_back({.QuoteID = qidP,
                           .QuoteIDDetected = qidA,
                           .dPrice = price,
                           .SwingType = m_OSType,
                           .SwingLabel = LabelOf(m_OSType, price),
                           .nDetectedIndex = a});
  }
  m_nLastDetected = Count - 1;
  m_pdbData.GoToIndex(nBack);
  return nBefore;
}

}  // namespace velmar
