/*
 * Holds two separate calculators. One copies a requested MACD line and smooths the copy into a
 * signal; the other reads closes and volumes directly and sums the volume of each run of rising or
 * falling closes. Their updates resume from what was stored for the bar before the start: the
 * signal from its previous entry, the wave from its trend, wave and total. Both then walk to the
 * last bar, because each result feeds the next.
 */
#include <algorithm>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/calc_support.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/vyk_calc.h"

namespace velmar {

using enum IndicatorType;

// MACD.

TMACDVykCalcSGDB::TMACDVykCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t)
    : TSmoothedUpdateCalc(nID, itMACDVyk, a_pdbData, std::move(lstParams), 2, 1, false) {
  SetDoubleValued(true);
}

void TMACDVykCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nFast")) m_nFastPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nSlow")) m_nSlowPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nTrigger")) m_nTriggerPeriod = p->AsInteger();
  m_MacD = RequestSubCalculator(itMACDLine,
                                {IntegerParam("nFastPeriod", m_nFastPeriod), IntegerParam("nSlowPeriod", m_nSlowPeriod),
                                 IntegerParam("nTriggerPeriod", m_nTriggerPeriod), IntegerParam("nDifusorPeriod", 0),
                                 IntegerParam("igType", 1), IntegerParam("itType", Ord(itMACDLine))});
}

void TMACDVykCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // The full calculation needs more bars than the trigger period: a trigger of 9 takes at least 10
  // bars. Otherwise the lines are emptied.
  if (!m_MacD || m_nTriggerPeriod >= nSize) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  m_WarmUps.Start(0, m_pdbData, {m_MacD});
  for (auto& line : lines) line.assign(static_cast<std::size_t>(nSize), 0);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 0; i < nSize; ++i) {
    // Starts from 0 at each bar, so that the value of the bar before is not carried over.
    double value = 0;
    m_MacD->GetValue(this, value);
    lines[0][i] = lines[1][i] = value;
    m_pdbData->Next();
    progress.Report(i, nSize);
  }
  // The second line still holds the raw MACD values here and is smoothed in place.
  TAverageCalcSGDB::CalcAverageList(lines[1], Trigger(), RuvAverageType::kaExponential, nullptr);
  NotificaProgress(100);
}

std::int32_t TMACDVykCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  if (!m_MacD || nSize < m_nTriggerPeriod) return -1;
  if (lines[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t n = Trigger();
  lines[0].resize(static_cast<std::size_t>(nSize), 0);
  // The signal is n - 1 entries shorter than the line: 100 bars and a trigger of 9 give 92
  // entries, and entry 0 belongs to bar 8.
  lines[1].resize(static_cast<std::size_t>(nSize - n + 1), 0);
  // Bar i reads signal entry i - n, so n is the earliest bar that can be stepped. Entry 0, the
  // seed, is left to the full calculation.
  const std::int32_t nStart = std::max(m_WarmUps.Start(a_nStart, m_pdbData, {m_MacD}), n);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(nStart);
  std::int32_t nFirst = -1;
  // Changes in either line are recorded as bar indexes, although the signal entry has a lower
  // index.
  const auto mark = [&](std::int32_t i) {
    if (nFirst < 0) nFirst = i;
  };
  for (std::int32_t i = nStart; i < nSize; ++i) {
    double value = 0;
    if (m_MacD->GetValue(this, value) && Differs(lines[0][i], value)) {
      lines[0][i] = value;
      mark(i);
    }
    // Computed even when the line stayed the same, since the signal entry before it may have
    // changed. With n = 9, bar 20 writes entry 12 from entry 11.
    const double signal = TAverageCalcSGDB::MovingExponential(lines[0][i], n, lines[1][i - n]);
    if (Differs(lines[1][i - n + 1], signal)) {
      lines[1][i - n + 1] = signal;
      mark(i);
    }
    m_pdbData->Next();
  }
  return nFirst;
}

// Volume frequency.

TVykVolFrequencyCalcSGDB::TVykVolFrequencyCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itVykVolFrequency, a_pdbData, std::move(lstParams), 1, 0, false) {}

// More than two valid bars are required, so there is at least one value to compute.
bool TVykVolFrequencyCalcSGDB::CanCalculate() {
  return m_pdbData && IsPriceSerie(m_pdbData) && m_pdbData->GetValidSize() > m_nPeriod;
}

void TVykVolFrequencyCalcSGDB::Clear() {
  Lines()[0].clear();
  m_lstTrend.clear();
  m_lstWave.clear();
}

// The trend and wave lists keep the length of the line, because an update reads all three at the
// same index.
void TVykVolFrequencyCalcSGDB::Resize(std::size_t nCount) {
  Lines()[0].resize(nCount, 0);
  m_lstTrend.resize(nCount, 0);
  m_lstWave.resize(nCount, 0);
}

bool TVykVolFrequencyCalcSGDB::StepValue(std::int32_t i, double dPrevious, TWaveState& State) {
  const double close = m_pdbData->GetValueByType(bar::Close);
  const std::int32_t d = close > dPrevious ? 1 : (close < dPrevious ? -1 : 0);
  // A flat close has direction 0 and leaves the trend as it was.
  if (d != 0 && d != State.nLastDirection) State.nTrend = d;
  const bool bWaveChanged = State.nTrend != State.nWave && close != dPrevious;
  if (bWaveChanged) State.nWave = State.nTrend;
  const double volume = m_pdbData->GetValueByType(bar::Volume);
  // A new wave starts with its own bar's volume, and other bars, flat ones included, add to the
  // total. Closes of 10, 11, 11, 10 with volumes 5, 3, 4 on the last three give 5, 8, -4.
  State.dAccumulated = bWaveChanged ? volume : volume + State.dAccumulated;
  State.nLastDirection = d;
  // Any wave other than 1 gets a minus sign, including the 0 that stands before the first move.
  const double value = State.nWave == 1 ? State.dAccumulated : -State.dAccumulated;
  m_lstTrend[i] = State.nTrend;
  m_lstWave[i] = State.nWave;
  std::vector<double>& line = Lines()[0];
  if (!Differs(line[i], value)) return false;
  line[i] = value;
  return true;
}

void TVykVolFrequencyCalcSGDB::CreateIndicatorValues() {
  if (!CanCalculate()) {
    Clear();
    return NotificaProgress(100);
  }
  const std::int32_t nCount = m_pdbData->GetValidSize() - m_nPeriod;
  // Emptied first, so that the resize fills each entry with 0 instead of keeping old ones.
  Clear();
  Resize(static_cast<std::size_t>(nCount));
  const TCursorGuard guard(m_pdbData);
  // Bar 1 only supplies the previous close; bar 2 produces entry 0.
  m_pdbData->GoToIndex(1);
  double previous = m_pdbData->GetValueByType(bar::Close);
  m_pdbData->GoToIndex(2);
  TWaveState state;
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 0; i < nCount; ++i) {
    StepValue(i, previous, state);
    previous = m_pdbData->GetValueByType(bar::Close);
    m_pdbData->Next();
    progress.Report(i, nCount);
  }
  NotificaProgress(100);
}

// The state before the first value computed comes from what the value before it stored; with none stored, the walk
// starts as the full calculation does.
std::int32_t TVykVolFrequencyCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  // A start below bar 2 lies before the first value, so everything is computed again.
  if (Lines()[0].empty() || a_nStart < m_nPeriod) {
    if (CanCalculate()) {
      CreateIndicatorValues();
      return 0;
    }
    Clear();
    return -1;
  }
  if (!CanCalculate()) return -1;
  const std::int32_t nCount = m_pdbData->GetValidSize() - m_nPeriod;
  if (std::ssize(Lines()[0]) != nCount) Resize(static_cast<std::size_t>(nCount));
  const std::int32_t v0 = a_nStart - m_nPeriod;
  if (v0 >= nCount) return -1;
  TWaveState state;
  if (v0 >= 1) {
    state.nTrend = m_lstTrend[v0 - 1];
    state.nWave = m_lstWave[v0 - 1];
    // The sign belongs to the wave, not to the total: a stored -8 resumes as wave -1 with 8
    // accumulated.
    state.dAccumulated = std::abs(Lines()[0][v0 - 1]);
    // The direction is not stored, so it is worked out again from the two closes before the start.
    // As v0 is at least 1, a_nStart is at least 3 and both bars exist.
    const double dBefore = BarValueAt(*m_pdbData, a_nStart - 2, bar::Close);
    const double dLast = BarValueAt(*m_pdbData, a_nStart - 1, bar::Close);
    state.nLastDirection = dLast > dBefore ? 1 : (dLast < dBefore ? -1 : 0);
  }
  const TCursorGuard guard(m_pdbData);
  m_pdbData->GoToIndex(a_nStart - 1);
  double previous = m_pdbData->GetValueByType(bar::Close);
  m_pdbData->Next();
  std::int32_t nFirst = -1;
  for (std::int32_t i = v0; i < nCount; ++i) {
    // Returned as a line index, which is the bar index less 2.
    if (StepValue(i, previous, state) && nFirst < 0) nFirst = i;
    previous = m_pdbData->GetValueByType(bar::Close);
    m_pdbData->Next();
  }
  return nFirst;
}

}  // namespace velmar
