/*
 * Fills three lines from an index calculator by comparing each bar with the one before. Both
 * passes place the cursor of the series on a bar and call Step, which reads the index there and
 * one bar back and then returns the cursor. The full pass writes every bar, while the update
 * stores only values that differ and answers the first one that did. The cursor is shared state,
 * so each pass holds a keeper on it for as long as it moves.
 */
#include "indicators/partner/mirto_calc.h"

#include "indicators/framework/serie_cursor.h"

#include "indicators/classic/classic_bars.h"
#include "indicators/classic/power_calc_sgdb.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

TMirtoCalc::TMirtoCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itMirto, a_pdbData, std::move(lstParams), 3, 3, false) {}

// A sub-calculator of another type, or none, leaves m_ADX null; both passes then shrink the lines
// to nothing.
void TMirtoCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The partner's variant: an exponentially smoothed index over directional movements kept whenever not negative.
  m_ADX = dynamic_cast<TAdxCalcSGDB*>(RequestSubCalculator(
      IndicatorType::itADX,
      {IntegerParam("nPeriod", 8), IntegerParam("nSmoothPeriod", 8), BooleanParam("bMirto", true)}));
}

bool TMirtoCalc::Step(double& dSlope, double& dPlus, double& dMinus, bool& bDI) {
  bDI = false;
  double dCurrent = 0;
  if (!m_ADX || !m_ADX->GetValue(nullptr, dCurrent)) return false;
  // If there is no earlier bar the method leaves here without calling Next, since there is no step
  // back to undo.
  if (!m_pdbData->Prior()) return false;
  double dPrevious = 0;
  const bool bPrevious = m_ADX->GetValue(nullptr, dPrevious);
  if (bPrevious) {
    // An index of 25 after one of 22.5 gives a slope of 2.5.
    dSlope = dCurrent - dPrevious;
    // Read while the cursor is still one bar back, which is why the pair belongs to the previous
    // bar.
    bDI = m_ADX->GetDIDoubleValue(dPlus, dMinus);
  }
  // Undoes the step back, whether or not the earlier index was there.
  m_pdbData->Next();
  return bPrevious;
}

void TMirtoCalc::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  // Without its index there is nothing to show.
  const std::int32_t nValid = m_pdbData && m_ADX ? m_pdbData->GetValidSize() : 0;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nValid), 0);
  if (nValid > 0) {
    TSerieCursorKeeper keep(*m_pdbData);
    const std::int32_t s0 = m_pdbData->GetSize() - nValid;
    TPercentProgress progress(this);
    for (std::int32_t i = 0; i < nValid; ++i) {
      m_pdbData->GoToIndex(s0 + i);
      const auto k = static_cast<std::size_t>(i);
      // Resizing keeps the entries of an earlier pass, so a bar without a slope has to be set to 0
      // here.
      lines[0][k] = 0;
      double dSlope = 0;
      double dPlus = 0;
      double dMinus = 0;
      bool bDI = false;
      if (Step(dSlope, dPlus, dMinus, bDI)) lines[0][k] = dSlope;
      if (bDI) {
        lines[1][k] = dPlus;
        lines[2][k] = dMinus;
      }
      progress.Report(i, nValid);
    }
  }
  NotificaProgress(100);
}

// A bar whose index is missing keeps its stored values.
std::int32_t TMirtoCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData && m_ADX ? m_pdbData->GetValidSize() : 0;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nValid), 0);
  const std::int32_t s0 = nValid > 0 ? m_pdbData->GetSize() - nValid : 0;
  const std::int32_t nFirst = nStart - s0;
  // Also catches missing data or a missing index, which leave the lines empty, before the series
  // is used below.
  if (lines[0].empty() || nFirst >= nValid) return -1;
  TSerieCursorKeeper keep(*m_pdbData);
  std::int32_t nResult = -1;
  for (std::int32_t i = std::max(nFirst, 0); i < nValid; ++i) {
    m_pdbData->GoToIndex(s0 + i);
    const auto k = static_cast<std::size_t>(i);
    double dSlope = 0;
    double dPlus = 0;
    double dMinus = 0;
    bool bDI = false;
    bool bStored = false;
    if (Step(dSlope, dPlus, dMinus, bDI) && !(lines[0][k] == dSlope)) {
      lines[0][k] = dSlope;
      bStored = true;
    }
    if (bDI && (!(lines[1][k] == dPlus) || !(lines[2][k] == dMinus))) {
      lines[1][k] = dPlus;
      lines[2][k] = dMinus;
      bStored = true;
    }
    // Keeps the first changed position only: if values 8 and 9 change in an update from 7, the
    // answer is 8. It counts valid values, not series indexes.
    if (bStored && nResult < 0) nResult = i;
  }
  return nResult;
}

}  // namespace velmar
