/*
 * Computes three oscillators over the bars of a series, each able to calculate whole or to resume
 * at a changed bar. Aroon keeps nothing between calls but its lines and refills its window from
 * the bars before the start. The ultimate oscillator resumes from stored prefix sums, which
 * therefore have to reach the bar before the start. The DT oscillator does no averaging of its
 * own: it copies and scales two averages chained onto a stochastic RSI, aligned by their last
 * entries. When the stored state cannot carry an update, the calculation starts again from the
 * beginning and reports 0.
 */
#include "indicators/classic/range_oscillator_calc_sgdb.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "indicators/classic/classic_bars.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {

using enum IndicatorType;

// Aroon.

TAroonCalcSGDB::TAroonCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                               std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itAroonOscLine, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0, false) {}

void TAroonCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  // The type decides between two separate lines and their single difference, so the value kind set
  // next depends on it.
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
  SetDoubleValued(IndType() == itAroonOscLine);
}

std::int32_t TAroonCalcSGDB::CalcFrom(std::int32_t nFromBar, bool bFull) {
  const std::int32_t p = m_nPeriod;
  const std::int32_t s = m_pdbData->GetSize();
  const bool bTwo = TwoLines();
  // Callers make sure that the period is below the bar count, so the size is positive; entries
  // already calculated are kept.
  for (std::size_t k = 0; k < (bTwo ? 2u : 1u); ++k) Lines()[k].resize(static_cast<std::size_t>(s - p), 0);
  const std::int32_t nFirst = nFromBar - p;
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, nFirst, s);
  // Highs not increasing from the front, lows not decreasing: equal extremes keep the older bar in front.
  std::deque<std::int32_t> highs;
  std::deque<std::int32_t> lows;
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  // The window of bar t is t - p to t, p + 1 bars, so an extreme can be up to p bars old. The
  // queues hold bar indexes, with the extreme of the window in front.
  for (std::int32_t t = nFirst; t < s; ++t) {
    const TBarOHLC& bar = bars[static_cast<std::size_t>(t - nFirst)];
    while (!highs.empty() && bars[static_cast<std::size_t>(highs.back() - nFirst)].dHigh < bar.dHigh) highs.pop_back();
    while (!lows.empty() && bars[static_cast<std::size_t>(lows.back() - nFirst)].dLow > bar.dLow) lows.pop_back();
    highs.push_back(t);
    lows.push_back(t);
    while (highs.front() < t - p) highs.pop_front();
    while (lows.front() < t - p) lows.pop_front();
    // Bars before nFromBar only fill the queues.
    if (t < nFromBar) continue;
    // With a period of 14 and the highest high 3 bars back, up is 11 * 100 / 14 = 78.6; it is 100
    // when the high is the current bar and 0 when it is 14 bars back.
    const double up = (p - (t - highs.front())) * 100.0 / p;
    const double down = (p - (t - lows.front())) * 100.0 / p;
    if (bTwo) {
      changes.Write(0, t - p, up);
      changes.Write(1, t - p, down);
    } else {
      changes.Write(0, t - p, up - down);
    }
    progress.Report(t - p, s - p);
  }
  return changes.Result();
}

void TAroonCalcSGDB::CreateIndicatorValues() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (m_nPeriod < 1 || m_nPeriod >= s) {
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  CalcFrom(m_nPeriod, true);
  NotificaProgress(100);
}

std::int32_t TAroonCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // An update needs an earlier entry to continue from and may leave no gap. With period 14 and 86
  // entries, bars 14 to 99 are done: bar 100 can be appended, while a start at 101 would leave the
  // entry of bar 100 at 0.
  if (m_nPeriod < 1 || nStart - m_nPeriod < 1 || m_nPeriod >= s || Lines()[0].empty() ||
      nStart > std::ssize(Lines()[0]) + m_nPeriod) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(nStart, false);
}

// Ultimate oscillator.

TUltimateOscillatorCalcSGDB::TUltimateOscillatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                         ParamArray lstParams)
    : TCalcIndicatorData(nID, itUltimateOscillator, a_pdbData, std::move(lstParams), 1, 0, false) {
  // Only reserves room; the sums get their size at calculation.
  if (a_pdbData) {
    m_lstBP.reserve(static_cast<std::size_t>(std::max(a_pdbData->GetValidSize(), 0)));
    m_lstTR.reserve(m_lstBP.capacity());
  }
}

void TUltimateOscillatorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod1")) m_nPeriod1 = p->AsInteger();
  if (const ParamRec* p = FindParam("nPeriod2")) m_nPeriod2 = p->AsInteger();
  if (const ParamRec* p = FindParam("nPeriod3")) m_nPeriod3 = p->AsInteger();
}

std::int32_t TUltimateOscillatorCalcSGDB::StepFrom(std::int32_t nFrom, bool bFull) {
  const std::int32_t s = m_pdbData->GetSize();
  const std::int32_t v = m_pdbData->GetValidSize();
  const std::int32_t P3 = m_nPeriod3;
  m_lstBP.resize(static_cast<std::size_t>(v), 0);
  m_lstTR.resize(static_cast<std::size_t>(v), 0);
  Lines()[0].resize(static_cast<std::size_t>(v - P3), 0);
  // Reads one bar more than it steps, as the first step needs the close before it; bars[k] is
  // valid bar a.
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, s - v + nFrom - 1, s);
  const double w1 = static_cast<double>(P3) / m_nPeriod1;
  const double w2 = static_cast<double>(P3) / m_nPeriod2;
  // A range of bars without true range counts its buying pressure undivided.
  const auto average = [&](std::int32_t a, std::int32_t P) {
    if (P < 1 || a < P) return 0.0;
    // The difference of two prefix sums covers bars a - P + 1 to a. At a == P the sum itself is
    // enough, since entry 0 is 0.
    const double bp = a > P ? m_lstBP[a] - m_lstBP[a - P] : m_lstBP[a];
    const double tr = a > P ? m_lstTR[a] - m_lstTR[a - P] : m_lstTR[a];
    return tr > 0 ? bp / tr : bp;
  };
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t a = nFrom, k = 1; a < v; ++a, ++k) {
    const TBarOHLC& bar = bars[static_cast<std::size_t>(k)];
    const double pc = bars[static_cast<std::size_t>(k - 1)].dClose;
    // The previous close widens the range over a gap: after a close of 10, a bar with low 11, high
    // 12 and close 11.5 adds 1.5 to the pressure and 2 to the true range.
    const double low = std::min(bar.dLow, pc);
    const double high = std::max(bar.dHigh, pc);
    m_lstBP[a] = m_lstBP[a - 1] + bar.dClose - low;
    m_lstTR[a] = m_lstTR[a - 1] + high - low;
    // The early bars give no value, but their sums are needed by later windows.
    if (a < P3) continue;
    // Shorter periods weigh more: 7, 14 and 28 give weights 4, 2 and 1. Averages of 0.6, 0.5 and
    // 0.4 make (2.4 + 1 + 0.4) * 100 / 7 = 54.3.
    const double value =
        (w1 * average(a, m_nPeriod1) + w2 * average(a, m_nPeriod2) + average(a, P3)) * 100 / (w1 + w2 + 1);
    changes.Write(0, a - P3, value);
    progress.Report(a, v);
  }
  return changes.Result();
}

void TUltimateOscillatorCalcSGDB::CreateIndicatorValues() {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // Also keeps the periods that divide in StepFrom above zero.
  if (m_nPeriod1 < 1 || m_nPeriod2 < 1 || m_nPeriod3 < 1 || m_nPeriod3 >= v) {
    Lines()[0].clear();
    return NotificaProgress(100);
  }
  // Entry 0 has to be 0, because stepping starts at 1 and adds to the entry before.
  m_lstBP.assign(static_cast<std::size_t>(v), 0);
  m_lstTR.assign(static_cast<std::size_t>(v), 0);
  StepFrom(1, true);
  NotificaProgress(100);
}

std::int32_t TUltimateOscillatorCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // Position among the valid bars: with 500 bars, 480 of them valid, bar 499 is 479.
  const std::int32_t e = nStart + v - (m_pdbData ? m_pdbData->GetSize() : 0);
  // StepFrom continues from the sums at e - 1, so e must be at least 1 and at most the number of
  // stored sums.
  if (v <= m_nPeriod3 || Lines()[0].empty() || e < 1 || e > std::ssize(m_lstBP)) {
    CreateIndicatorValues();
    return 0;
  }
  return StepFrom(e, false);
}

// DT oscillator.

TDTOscillatorCalc::TDTOscillatorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itDTOscillator, a_pdbData, std::move(lstParams), 2, 2, false) {
  SetDoubleValued(true);
}

void TDTOscillatorCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriodStoch")) m_nPeriodStoch = p->AsInteger();
  if (const ParamRec* p = FindParam("nKSmooth")) m_nKSmooth = p->AsInteger();
  if (const ParamRec* p = FindParam("nDSmooth")) m_nDSmooth = p->AsInteger();
  if (const ParamRec* p = FindParam("kaKType")) m_kaKType = static_cast<RuvAverageType>(p->AsInteger());
  if (const ParamRec* p = FindParam("kaDType")) m_kaDType = static_cast<RuvAverageType>(p->AsInteger());
  // Periods of 0 would give the sub-calculators none.
  if (m_nPeriodStoch < 1 || m_nKSmooth < 1 || m_nDSmooth < 1) return;
  const auto integer = [](std::string strName, std::int64_t nValue) {
    return ParamRec{.Name = std::move(strName), .ParamType = TLanguageDataType::dtInteger, .Value = nValue};
  };
  // Each calculator takes the ID of the one before as its base, so the order of requests is fixed
  // and a failed one ends the chain.
  m_RSIStochastic =
      RequestSubCalculator(itRSIStoch, {integer("PeriodRSI", m_nPeriodStoch), integer("PeriodoStoch", m_nPeriodStoch)});
  if (!m_RSIStochastic) return;
  m_KAverage = RequestSubCalculator(itAverage, {integer("nDays", m_nKSmooth), integer("kaType", Ord(m_kaKType)),
                                                integer("BaseIndicatorID", m_RSIStochastic->ID())});
  if (!m_KAverage) return;
  m_DAverage = RequestSubCalculator(itAverage, {integer("nDays", m_nDSmooth), integer("kaType", Ord(m_kaDType)),
                                                integer("BaseIndicatorID", m_KAverage->ID())});
}

std::int32_t TDTOscillatorCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // The D average is requested last, so without it the chain is incomplete.
  if (!m_DAverage || s == 0) {
    for (auto& line : lines) line.clear();
    if (nStart == 0) NotificaProgress(100);
    return nStart == 0 ? 0 : -1;
  }
  TCalcIndicatorData* averages[] = {m_KAverage, m_DAverage};
  // An average that gained values before the new bars, as one does when its window first fills, is read again whole.
  const std::int32_t nAdded = s - m_nLastSize;
  for (std::size_t k = 0; k < 2; ++k) {
    // If one bar was added and an average gained 9 values, 9 > 1 and both lines are rebuilt from
    // 0.
    if (averages[k]->GetValidSize() - m_arLastValid[k] > std::max(nAdded, 0)) nStart = 0;
  }
  m_nLastSize = s;
  // Recorded only after the comparison above, for the next call to compare with.
  for (std::size_t k = 0; k < 2; ++k) m_arLastValid[k] = averages[k]->GetValidSize();
  // The cursor of the chart series is put back here after the values are read.
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  TLineChanges changes(lines);
  for (std::size_t k = 0; k < 2; ++k) {
    std::vector<double>& line = lines[k];
    const std::int32_t nCount = averages[k]->GetSize();
    if (nStart == 0) line.clear();
    line.resize(static_cast<std::size_t>(std::max(nCount, 0)), 0);
    TProgressSteps progress(nStart == 0 ? this : nullptr, 50.0 * static_cast<double>(k), 50);
    // The last entry of an average belongs to the last bar. With 100 bars, 80 entries and a start
    // at bar 99, nFirst is 79 and one entry is written.
    const std::int32_t nFirst = std::max(nCount - (s - nStart), 0);
    for (std::int32_t e = nCount - 1, b = s - 1; e >= nFirst; --e, --b) {
      double value = 0;
      // Without a value the entry stays as it is, 0 if it was just added.
      if (CalculatorValueAt(*m_pdbData, *averages[k], b, value)) changes.Write(k, e, value * 100 * 2);
      progress.Report(nCount - e, nCount - nFirst);
    }
  }
  m_pdbData->GoToIndex(nBack);
  if (nStart == 0) NotificaProgress(100);
  return nStart == 0 ? 0 : changes.Result();
}

}  // namespace velmar
