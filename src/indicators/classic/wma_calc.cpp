/*
 * Computes a linearly weighted average from two running sums per bar, the weighted and the plain
 * one. Both are stored for each valid bar, so that a later call can pick them up at the bar before
 * the change and go on from there. The full calculation is the same routine started at bar 0. Bars
 * before the first full window use a growing window; after that the window slides.
 */
#include "indicators/classic/wma_calc.h"

#include <cmath>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {

TWMACalc::TWMACalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itWMA, a_pdbData, std::move(lstParams), 1, 0, false) {
  SetDoubleValued(true);
}

void TWMACalc::Reserve() {
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // The 5 percent of headroom spares a reallocation at each new bar: 1000 valid bars reserve 1050
  // entries, enough for the next 50.
  const auto nRoom = static_cast<std::size_t>(std::ceil(nValid * 1.05));
  for (auto* list : {&Lines()[0], &m_lstWeightedSum, &m_lstSum}) {
    if (list->capacity() < static_cast<std::size_t>(nValid)) list->reserve(nRoom);
  }
}

void TWMACalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nWindowSize")) m_nWindowSize = p->AsInteger();
  // The sum of the weights 1 to n: a window of 4 gives 10.
  m_nTotalWeight = m_nWindowSize * (m_nWindowSize + 1) / 2;
  Reserve();
}

double TWMACalc::CurrentValue() {
  double value = 0;
  // The result of GetValue is not looked at, so a bar for which it writes nothing counts as 0.
  m_pdbData->GetValue(this, value);
  return value;
}

void TWMACalc::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

// A window below 1 has no weights to divide by: no line.
std::int32_t TWMACalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t n = m_nWindowSize;
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t nFirst = m_pdbData ? m_pdbData->GetSize() - nValid : 0;
  if (!m_pdbData || n < 1 || nValid < n) {
    // The sums go with the line, so the next call finds none stored and starts at the first valid
    // bar.
    line.clear();
    m_lstWeightedSum.clear();
    m_lstSum.clear();
    return nStart;
  }
  // Sums that the bar before does not hold yet: from the first bar.
  std::int32_t i = std::clamp(nStart - nFirst, 0, nValid);
  // With 10 sums stored, i = 10 continues from sum 9, while i = 12 would need a missing sum 11 and
  // starts over.
  if (i > std::ssize(m_lstSum)) i = 0;
  Reserve();
  for (auto* list : {&line, &m_lstWeightedSum, &m_lstSum}) list->resize(static_cast<std::size_t>(nValid), 0);
  double W = 0;
  double S = 0;
  if (i < 1) {
    m_pdbData->GoToIndex(nFirst);
    const double x0 = CurrentValue();
    line[0] = W = S = x0;
    m_lstWeightedSum[0] = m_lstSum[0] = x0;
    i = 0;
  } else {
    m_pdbData->GoToIndex(nFirst + i - 1);
    W = m_lstWeightedSum[static_cast<std::size_t>(i) - 1];
    S = m_lstSum[static_cast<std::size_t>(i) - 1];
    i -= 1;
  }
  // i is the bar under the cursor, counted from the first valid one.
  for (; i + 1 < n && i + 1 < nValid && m_pdbData->Next();) {
    ++i;
    const double x = CurrentValue();
    // The sum of the weights so far: at i = 2 it is 3 * 4 / 2 = 6, for the weights 1, 2 and 3.
    const double T = (i + 1.0) * (i + 2) / 2;
    W += (i + 1) * x;
    S += x;
    m_lstWeightedSum[static_cast<std::size_t>(i)] = W;
    m_lstSum[static_cast<std::size_t>(i)] = S;
    line[static_cast<std::size_t>(i)] = W / T;
  }
  for (; i + 1 < nValid && m_pdbData->Next();) {
    ++i;
    const double x = CurrentValue();
    m_pdbData->PriorN(n);
    const double xOld = CurrentValue();
    // Back to bar i, since the loop advances with Next from the cursor's place.
    m_pdbData->NextN(n);
    // Subtracting the old plain sum lowers each old weight by one and drops the oldest value, so S
    // must still be that of the previous window. For n = 3, values 1, 2, 3 have W = 14 and S = 6;
    // a new 4 gives 12 - 6 + 14 = 20, which is 2 * 1 + 3 * 2 + 4 * 3.
    W = n * x - S + W;
    S = S + x - xOld;
    m_lstWeightedSum[static_cast<std::size_t>(i)] = W;
    m_lstSum[static_cast<std::size_t>(i)] = S;
    line[static_cast<std::size_t>(i)] = W / m_nTotalWeight;
  }
  // Turned from a bar of the series into an index of the line, whose entry 0 is the first valid
  // bar.
  return std::max(nStart - nFirst, 0);
}

double TMovingAverageUtils::MovingExponential(double dValue, std::int32_t nInterval,
                                              double dAverageMovingExponentialPrior) {
  return TAverageCalcSGDB::MovingExponential(dValue, nInterval, dAverageMovingExponentialPrior);
}

double TMovingAverageUtils::MovingWelles(double dValue, std::int32_t nInterval, double dAverageMovingWellesPrior) {
  return TAverageCalcSGDB::MovingWelles(dValue, nInterval, dAverageMovingWellesPrior);
}

}  // namespace velmar
