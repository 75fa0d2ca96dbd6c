/*
 * Computes a trailing stop for each valid bar after the first, every output following from the
 * stop, side, acceleration and extremes stored for the output before. CreateIndicatorValues seeds
 * output 0 from the first two valid bars and then calls Step once per bar. CreateIndicatorValuesRT
 * re-enters that chain at the changed bar. The line and the four state lists share one index and
 * one length, which Resize keeps, and Step must run in ascending order because it reads entry i -
 * 1 and writes entry i.
 */
#include "indicators/classic/parabolic_sar_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TParabolicSarCalcSGDB::TParabolicSarCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itParabolic, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TParabolicSarCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("fAccFactor")) m_fAccFactor = p->AsDouble();
  if (const ParamRec* p = FindParam("fAccLimit")) m_fAccLimit = p->AsDouble();
  if (const ParamRec* p = FindParam("sAccel")) m_sAccel = p->AsDouble();
  if (const ParamRec* p = FindParam("sAccelLast")) m_sAccelLast = p->AsDouble();
  if (const ParamRec* p = FindParam("bAddAccel")) m_bAddAccel = p->AsBoolean();
}

void TParabolicSarCalcSGDB::Resize(std::size_t nCount) {
  Lines()[0].resize(nCount);
  m_arRising.resize(nCount);
  m_arAccel.resize(nCount);
  m_arMax.resize(nCount);
  m_arMin.resize(nCount);
}

TParabolicSarCalcSGDB::TRange TParabolicSarCalcSGDB::RangeAt(std::int32_t nValidBar) {
  TCustomCalcSGDB& serie = *m_pdbData;
  // Valid bars are the last ones of the series: with 100 bars of which 80 are valid, valid bar 0
  // is at position 20.
  const std::int32_t nPos = serie.GetSize() - serie.GetValidSize() + nValidBar;
  return {BarValueAt(serie, nPos, bar::High), BarValueAt(serie, nPos, bar::Low)};
}

// Writes the state of output i but leaves the stop for the caller to store. Since it reads nothing
// of entry i, repeated changes of the same bar give the same result as a single calculation.
double TParabolicSarCalcSGDB::Step(std::int32_t i, const TRange& now, const TRange& prior, const TRange& before) {
  const double S0 = Lines()[0][i - 1];
  const double a0 = m_arAccel[i - 1];
  double H = m_arMax[i - 1];
  double L = m_arMin[i - 1];
  double a = a0;
  bool bAbove = m_arRising[i - 1];
  double S = 0;
  if (bAbove) {
    // The stop moves by the extreme and factor known before this bar: from 110 toward a low of 100
    // at 0.02 it goes to 109.8. A new low of this bar counts from the next step on.
    S = S0 + (L - S0) * a0;
    if (now.dLow < L) {
      L = now.dLow;
      a = std::min(m_fAccLimit, a0 + m_fAccFactor);
    }
    H = std::max(H, now.dHigh);
    // The crossing is tested before the stop is limited by the earlier highs. On a flip the stop
    // jumps to the lowest low of the move, and the factor and the high start anew.
    if (now.dHigh > prior.dHigh && now.dHigh > S) {
      bAbove = false;
      a = m_fAccFactor;
      S = L;
      H = now.dHigh;
    } else {
      // A stop above the bars may not fall below the highs of the two bars before: 104 with highs
      // of 105 and 103 becomes 105.
      S = std::max({S, prior.dHigh, before.dHigh});
    }
  } else {
    S = S0 + (H - S0) * a0;
    if (now.dHigh > H) {
      H = now.dHigh;
      a = std::min(m_fAccLimit, a0 + m_fAccFactor);
    }
    L = std::min(L, now.dLow);
    if (now.dLow < prior.dLow && now.dLow < S) {
      bAbove = true;
      a = m_fAccFactor;
      S = H;
      L = now.dLow;
    } else {
      S = std::min({S, prior.dLow, before.dLow});
    }
  }
  m_arRising[i] = bAbove;
  m_arAccel[i] = a;
  m_arMax[i] = H;
  m_arMin[i] = L;
  return S;
}

// Output i belongs to valid bar i + 1.
void TParabolicSarCalcSGDB::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  if (v < 2) {
    Resize(0);
    m_nLastSize = v;
    return NotificaProgress(100);
  }
  const auto L = static_cast<std::size_t>(v - 1);
  Resize(L);
  // Output 0 has no state before it, so the extremes of valid bars 0 and 1 and the order of their
  // closes supply it.
  TRange before = RangeAt(0);
  TRange prior = RangeAt(1);
  const std::int32_t nFirst = serie.GetSize() - v;
  const bool bRising = BarValueAt(serie, nFirst + 1, bar::Close) >= BarValueAt(serie, nFirst, bar::Close);
  m_arMax[0] = std::max(before.dHigh, prior.dHigh);
  m_arMin[0] = std::min(before.dLow, prior.dLow);
  m_arRising[0] = bRising;
  m_arAccel[0] = m_fAccFactor;
  Lines()[0][0] = bRising ? m_arMax[0] : m_arMin[0];
  TPercentProgress progress(this);
  serie.GoToIndex(nFirst + 1);
  for (std::size_t i = 1; i < L; ++i) {
    serie.Next();
    const TRange now{serie.GetValueByType(bar::High), serie.GetValueByType(bar::Low)};
    Lines()[0][i] = Step(static_cast<std::int32_t>(i), now, prior, before);
    before = prior;
    prior = now;
    progress.Report(static_cast<double>(i), static_cast<double>(L));
  }
  m_nLastSize = v;
  NotificaProgress(100);
}

std::int32_t TParabolicSarCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  const std::int32_t nFirstBar = serie.GetSize() - v;
  const std::int32_t i0 = nStart - nFirstBar - 1;
  // The first output is no step, and the second reads the bars of the first.
  if (i0 < 2 || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  Resize(static_cast<std::size_t>(v - 1));
  TLineChanges changes(Lines());
  TRange before = RangeAt(i0 - 1);
  TRange prior = RangeAt(i0);
  serie.GoToIndex(nFirstBar + i0 + 1);
  for (std::int32_t i = i0; i < v - 1; ++i) {
    // The cursor already stands on the bar of output i0, which is bar nStart.
    if (i > i0) serie.Next();
    const TRange now{serie.GetValueByType(bar::High), serie.GetValueByType(bar::Low)};
    changes.Write(0, i, Step(i, now, prior, before));
    before = prior;
    prior = now;
  }
  m_nLastSize = v;
  return changes.Result();
}

}  // namespace velmar
