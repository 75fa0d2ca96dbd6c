/*
 * Computes twice a fast exponential average less a slow one, either from two average calculators
 * read bar by bar or, through the static helpers, over a plain list or for one new value.
 * LoadParams must come before the passes, since it requests the averages they read. The ladder
 * makes its passes over six calculators of one type, but its lines hold a position for each valid
 * bar, whereas the single line begins at its first value. Both walk the cursor of the base series
 * in step with their position, because GetValue answers for the bar under it.
 */
#include "indicators/partner/nerav_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

// The line.

TNeravCalcSGDB::TNeravCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedUpdateCalc(nID, itNerav, a_pdbData, std::move(lstParams), 1, 2, false) {}

// Both averages are advanced in place, so a caller that computes the same bar again must first put
// them back, as NeravAverageState::Roll does. If they come out at 12 and 10, the step returns 2 *
// 12 - 10 = 14: the line lies beyond the fast average, on the side away from the slow one.
double TNeravCalcSGDB::MovingNerav(std::int32_t n, double& dLastFast, double& dLastSlow, double dValue) {
  dLastFast = TAverageCalcSGDB::MovingExponential(dValue, StretchedPeriod(n, c_dNeravFastFactor), dLastFast);
  dLastSlow = TAverageCalcSGDB::MovingExponential(dValue, StretchedPeriod(n, c_dNeravSlowFactor), dLastSlow);
  return 2 * dLastFast - dLastSlow;
}

// The list shrinks to the length of the slow average, and its last value still belongs to the last
// input. State lets MovingNerav go on from the end of the list; the prior pair is set if both
// averages have at least two values, and otherwise keeps what it held.
void TNeravCalcSGDB::CalcNeravList(std::vector<double>& List, std::int32_t n, NeravAverageState& State) {
  const std::int32_t p2 = StretchedPeriod(n, c_dNeravFastFactor);
  const std::int32_t p4 = StretchedPeriod(n, c_dNeravSlowFactor);
  // Averaging replaces a list by its result, so each average needs its own copy of the raw values.
  std::vector<double> fast = List;
  std::vector<double> slow = List;
  TAverageCalcSGDB::CalcAverageList(fast, p2, RuvAverageType::kaExponential, nullptr);
  TAverageCalcSGDB::CalcAverageList(slow, p4, RuvAverageType::kaExponential, nullptr);
  // Both averages end at the last input, but the fast one starts earlier. For 100 values and
  // periods of 36 and 72 they hold 65 and 29 results, so nShift is 36 and slow[0] is paired with
  // fast[36].
  const auto nShift = static_cast<std::ptrdiff_t>(fast.size()) - std::ssize(slow);
  List.resize(slow.size());
  for (std::size_t j = 0; j < slow.size(); ++j) List[j] = 2 * fast[j + nShift] - slow[j];
  if (fast.size() > 1 && slow.size() > 1) {
    State.dPriorFast = fast[fast.size() - 2];
    State.dPriorSlow = slow[slow.size() - 2];
  }
  if (!fast.empty() && !slow.empty()) {
    State.dLastFast = fast.back();
    State.dLastSlow = slow.back();
  }
}

void TNeravCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // -1 stands for no nVType given; vType is then left out of the request for the averages instead
  // of being passed as a negative number.
  std::int32_t nVType = -1;
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nVType")) nVType = p->AsInteger();
  m_nPeriodAvg2 = StretchedPeriod(m_nPeriod, c_dNeravFastFactor);
  m_nPeriodAvg4 = StretchedPeriod(m_nPeriod, c_dNeravSlowFactor);
  const auto average = [&](std::int32_t nDays) {
    ParamArray params{IntegerParam("nDays", nDays), IntegerParam("kaType", Ord(RuvAverageType::kaExponential))};
    if (nVType >= 0) params.push_back(IntegerParam("vType", nVType));
    return RequestSubCalculator(itAverage, std::move(params));
  };
  m_ExpAverage2SGDB = average(m_nPeriodAvg2);
  m_ExpAverage4SGDB = average(m_nPeriodAvg4);
}

// Takes OffSet() from the cursor's index because the line starts at its first value and not at bar
// 0. A bar outside the line returns false with 0, which lets a caller tell a missing value from a
// stored 0.
bool TNeravCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  a_dValue = 0;
  if (Values().empty() || Values()[0].empty() || !m_pdbData) return false;
  const std::vector<double>& line = Values()[0];
  const std::int32_t nIndex = GetActualValueIndex(0) - OffSet();
  if (nIndex < 0 || nIndex >= std::ssize(line)) return false;
  a_dValue = line[nIndex];
  return true;
}

void TNeravCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t nValid = m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0;
  if (!m_ExpAverage2SGDB || !m_ExpAverage4SGDB || nValid <= m_nPeriodAvg4) {
    line.clear();
    return NotificaProgress(100);
  }
  // Room for the most values there can be; the line is cut to the i values found after the walk.
  line.assign(static_cast<std::size_t>(nValid), 0);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(m_pdbData->GetSize() - nValid);
  TProgressSteps progress(this, 0, 50);
  std::int32_t i = 0;
  do {
    double fast = 0;
    double slow = 0;
    // The position moves on when both averages have a value, so warm-up bars take no place and the
    // line stays dense.
    if (m_ExpAverage2SGDB->GetValue(this, fast) && m_ExpAverage4SGDB->GetValue(this, slow)) line[i++] = 2 * fast - slow;
    progress.Report(i, nValid);
  } while (i < nValid && m_pdbData->Next());
  line.resize(static_cast<std::size_t>(i));
  NotificaProgress(100);
}

std::int32_t TNeravCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  std::vector<double>& line = Lines()[0];
  if (!m_ExpAverage2SGDB || !m_ExpAverage4SGDB || !m_pdbData) {
    line.clear();
    return -1;
  }
  if (line.empty() || m_pdbData->GetValidSize() < m_nPeriodAvg4) {
    CreateIndicatorValues();
    return 0;
  }
  // The line is as long as the slow average, the later of the two to start, so that p below counts
  // the same bars in both.
  line.resize(static_cast<std::size_t>(std::max(m_ExpAverage4SGDB->GetValidSize(), 0)));
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  std::int32_t nBar = std::max(a_nStart, 0);
  std::int32_t p = nBar - WarmUp(m_ExpAverage4SGDB, m_pdbData);
  // A start inside the warm-up begins at the first position.
  if (p < 0) {
    // p is negative here, so this raises nBar to the warm-up itself: a start at bar 50 with a
    // warm-up of 71 gives p = -21 and moves nBar to 71.
    nBar -= p;
    p = 0;
  }
  if (p >= std::ssize(line)) return -1;
  m_pdbData->NextN(nBar);
  std::int32_t nFirst = -1;
  for (; p < std::ssize(line); ++p) {
    double fast = 0;
    double slow = 0;
    if (m_ExpAverage2SGDB->GetValue(this, fast) && m_ExpAverage4SGDB->GetValue(this, slow)) {
      StoreChanged(line, p, 2 * fast - slow, nFirst);
    }
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

// The ladder of six.

TNeravLadderSerie::TNeravLadderSerie(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                     ParamArray lstParams, std::int32_t nPriority, IndicatorType a_itStep)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), NeravSeriePeriods.size(), nPriority, false),
      m_itStep(a_itStep) {}

void TNeravLadderSerie::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_lstSteps.clear();
  for (const std::int32_t n : NeravSeriePeriods) {
    // Step k fills line k, so the list must keep the order of the intervals.
    m_lstSteps.push_back(RequestSubCalculator(m_itStep, {IntegerParam("nPeriod", n)}));
  }
}

void TNeravLadderSerie::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  const std::int32_t nCount = m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0;
  for (auto& line : lines) line.assign(static_cast<std::size_t>(nCount), 0);
  // One step that could not be had empties all six lines, since the loop below calls each step
  // without a test.
  if (nCount == 0 || std::ranges::count(m_lstSteps, nullptr) > 0) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  std::vector<std::int32_t> warmUps;
  for (TCalcIndicatorData* step : m_lstSteps) warmUps.push_back(WarmUp(step, m_pdbData));
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 0; i < nCount; ++i) {
    for (std::size_t k = 0; k < m_lstSteps.size(); ++k) {
      double value = 0;
      // The first bar of a step's values shows 0 too.
      lines[k][i] = m_lstSteps[k]->GetValue(this, value) && i > warmUps[k] ? value : 0;
    }
    m_pdbData->Next();
    progress.Report(i, nCount);
  }
  NotificaProgress(100);
}

std::int32_t TNeravLadderSerie::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  // Tested before the base series and the steps, because the full pass copes with their absence
  // itself.
  if (lines[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!m_pdbData || std::ranges::count(m_lstSteps, nullptr) > 0) return -1;
  const std::int32_t nCount = std::max(m_pdbData->GetValidSize(), 0);
  // A new bar begins at 0 and stays there while a step has no value for it; a bar held before
  // keeps its old value in that case.
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nCount), 0);
  std::vector<std::int32_t> warmUps;
  for (TCalcIndicatorData* step : m_lstSteps) warmUps.push_back(WarmUp(step, m_pdbData));
  const std::int32_t s = std::max(a_nStart + 1 - warmUps.back(), 0);
  if (s >= nCount) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(s);
  std::int32_t nFirst = -1;
  for (std::int32_t i = s; i < nCount; ++i) {
    for (std::size_t k = 0; k < m_lstSteps.size(); ++k) {
      double value = 0;
      if (m_lstSteps[k]->GetValue(this, value) && warmUps[k] < i) StoreChanged(lines[k], i, value, nFirst);
    }
    m_pdbData->Next();
  }
  return nFirst;
}

}  // namespace velmar
