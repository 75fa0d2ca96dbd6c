/*
 * Subtracts from a Nerav line its own 4-value exponential trigger, and in a second calculator
 * smooths that distance with eleven pairs of exponential averages. The first keeps a dense line
 * from its first value on and just the last two triggers, so a realtime pass can go back to the
 * last computed bar and otherwise runs the full pass. The second stores its averages for each bar
 * and can resume wherever the bar before is computed. Both read their source at the cursor of the
 * base series, which must move in step with the bar index.
 */
#include "indicators/partner/nerav_roc_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

namespace {

// The first trigger takes this many Nerav values, which leaves the oscillator 3 positions shorter
// than the Nerav line.
constexpr std::int32_t c_nTriggerPeriod = 4;

}  // namespace

// The oscillator.

TNeravRocCalcSGDB::TNeravRocCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedUpdateCalc(nID, itNeravRoc, a_pdbData, std::move(lstParams), 1, 3, false) {}

void TNeravRocCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  m_NeravSGDB = RequestSubCalculator(itNerav, {IntegerParam("nPeriod", m_nPeriod)});
}

void TNeravRocCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  line.clear();
  if (!m_NeravSGDB || !m_pdbData) return NotificaProgress(100);
  const std::int32_t nCount = std::max(m_NeravSGDB->GetValidSize(), 0);
  std::vector<double> nerav(static_cast<std::size_t>(nCount));
  std::int32_t i = 0;
  if (nCount > 0) {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    m_pdbData->NextN(WarmUp(m_NeravSGDB, m_pdbData));
    do {
      double value = 0;
      if (m_NeravSGDB->GetValue(this, value)) nerav[i++] = value;
    } while (i < nCount && m_pdbData->Next());
  }
  // Cut to the values really read, so that no zeros left from the sizing enter the trigger.
  nerav.resize(static_cast<std::size_t>(i));
  line = nerav;
  TAverageCalcSGDB::CalcAverageList(line, c_nTriggerPeriod, RuvAverageType::kaExponential, nullptr);
  // The loop below overwrites the triggers with the distances, so the last two are saved here.
  // With fewer than two the members keep old values, which does no harm because the realtime pass
  // then computes the whole line again.
  if (line.size() > 1) {
    m_dLastTrigger = line[line.size() - 2];
    m_dActualTrigger = line.back();
  }
  TProgressSteps progress(this, 0, 50);
  for (std::size_t j = 0; j < line.size(); ++j) {
    // Trigger j belongs to Nerav value j + 3. Nerav values of 10, 11, 12 and 13 give a first
    // trigger of 11.5, their mean, and a first distance of 13 - 11.5 = 1.5.
    line[j] = nerav[j + c_nTriggerPeriod - 1] - line[j];
    progress.Report(static_cast<double>(j), static_cast<double>(line.size()));
  }
  m_nCalculatedValues = m_pdbData->GetValidSize();
  NotificaProgress(100);
}

// A bar seen before steps its trigger again from the trigger before it; a new bar shifts the two. While the trigger
// has a single value, its seed, there is no trigger before it to step from, and the whole line is computed again.
std::int32_t TNeravRocCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  std::vector<double>& line = Lines()[0];
  // The two triggers kept reach back to the last computed bar and no further: after a pass over
  // 100 bars a start at 99 can go on, while one at 98 needs the full pass.
  if (line.size() < 2 || a_nStart < m_nCalculatedValues - 1) {
    CreateIndicatorValues();
    return 0;
  }
  if (!m_NeravSGDB || !m_pdbData) return -1;
  const std::int32_t nValid = m_pdbData->GetValidSize();
  line.resize(static_cast<std::size_t>(std::max(m_NeravSGDB->GetValidSize() - (c_nTriggerPeriod - 1), 0)));
  // Bars before the first distance have no position. With 100 valid bars and 26 distances the
  // offset is 74, and bar 99 is position 25.
  const std::int32_t nOffset = nValid - static_cast<std::int32_t>(line.size());
  const bool bNewBar = nValid != m_nCalculatedValues;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(a_nStart);
  std::int32_t nFirst = -1;
  for (std::int32_t i = a_nStart; i < nValid; ++i) {
    double value = 0;
    if (m_NeravSGDB->GetValue(this, value)) {
      // After a pass over 100 bars, a start at 99 with 101 bars steps bar 99 again from
      // m_dLastTrigger; bar 100 then shifts that result back and steps from it. The bars must come
      // in this order, or the new one would build on an outdated trigger.
      if (bNewBar && i >= m_nCalculatedValues) {
        m_dLastTrigger = m_dActualTrigger;
        m_dActualTrigger = TAverageCalcSGDB::MovingExponential(value, c_nTriggerPeriod, m_dActualTrigger);
      } else {
        m_dActualTrigger = TAverageCalcSGDB::MovingExponential(value, c_nTriggerPeriod, m_dLastTrigger);
      }
      StoreChanged(line, i - nOffset, value - m_dActualTrigger, nFirst);
    }
    if (!m_pdbData->Next()) break;
  }
  // Set after the loop, which still tells seen bars from new ones by the old count.
  m_nCalculatedValues = nValid;
  return nFirst;
}

// The oscillator smoothed.

TRocNeravCalcSGDB::TRocNeravCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itRocNerav, a_pdbData, std::move(lstParams), 1 + RocNeravPeriods.size(), 4, false) {}

void TRocNeravCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  m_NeravRocBase = RequestSubCalculator(itNeravRoc, {IntegerParam("nPeriod", m_nPeriod)});
}

// The lines and both sets of averages share one index, the valid bar, so they are resized
// together. Values already held stay, which lets a realtime pass read the averages of the bar
// before its start.
void TRocNeravCalcSGDB::SizeLists() {
  const auto nCount = static_cast<std::size_t>(m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0);
  for (auto& line : Lines()) line.resize(nCount, 0);
  for (auto& list : m_arHFMA1) list.resize(nCount, 0);
  for (auto& list : m_arHFMA2) list.resize(nCount, 0);
}

// The factors come from the stretched intervals unrounded, unlike the periods of the Nerav line.
double TRocNeravCalcSGDB::StepNerav(std::size_t k, std::int32_t i, bool bValue, double dValue) {
  const double n = RocNeravPeriods[k];
  const double dFast = 2 / (n * static_cast<double>(c_dNeravFastFactor) + 1);
  const double dSlow = 2 / (n * static_cast<double>(c_dNeravSlowFactor) + 1);
  std::vector<double>& slow = m_arHFMA1[k];
  std::vector<double>& fast = m_arHFMA2[k];
  // A bar without a value stores 0 in both averages, so the first value after it steps up from 0
  // and not from itself. For the interval 2 the factors are about 0.382 and 0.211: a first value
  // of 10 gives 3.82 and 2.11, and the result is 2 * 3.82 - 2.11 = 5.53.
  if (!bValue) {
    slow[i] = fast[i] = 0;
  } else if (i == 0) {
    slow[i] = fast[i] = dValue;
  } else {
    slow[i] = slow[i - 1] + (dValue - slow[i - 1]) * dSlow;
    fast[i] = fast[i - 1] + (dValue - fast[i - 1]) * dFast;
  }
  return 2 * fast[i] - slow[i];
}

void TRocNeravCalcSGDB::ComputeBar(std::int32_t i, std::int32_t nWarmUp) {
  double value = 0;
  // The first bar after the warm-up count is still treated as having no value, since i must exceed
  // nWarmUp.
  const bool bValue = m_NeravRocBase->GetValue(this, value) && i > nWarmUp;
  TDoubleListArray& lines = Lines();
  lines[0][i] = bValue ? value : 0;
  // StepNerav reads the averages at i - 1, so bars have to be computed in rising order.
  for (std::size_t k = 0; k < RocNeravPeriods.size(); ++k) lines[k + 1][i] = StepNerav(k, i, bValue, value);
}

void TRocNeravCalcSGDB::CreateIndicatorValues() {
  SizeLists();
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  if (!m_NeravRocBase) {
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  const std::int32_t nWarmUp = WarmUp(m_NeravRocBase, m_pdbData);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 0; i < nCount; ++i) {
    ComputeBar(i, nWarmUp);
    m_pdbData->Next();
    progress.Report(i, nCount);
  }
  NotificaProgress(100);
}

std::int32_t TRocNeravCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  if (Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!m_NeravRocBase || !m_pdbData) return -1;
  SizeLists();
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  // Turns a bar of the whole series into a valid bar: with 500 bars, 480 of them valid, a start at
  // 490 becomes 470.
  const std::int32_t s = std::max(a_nStart - (m_pdbData->GetSize() - m_pdbData->GetValidSize()), 0);
  if (s >= nCount) return -1;
  const std::int32_t nWarmUp = WarmUp(m_NeravRocBase, m_pdbData);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(s);
  for (std::int32_t i = s; i < nCount; ++i) {
    ComputeBar(i, nWarmUp);
    m_pdbData->Next();
  }
  // The return value is the first bar computed, whether or not its values changed.
  return s;
}

}  // namespace velmar
