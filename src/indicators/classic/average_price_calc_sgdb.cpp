/*
 * Computes percentage bands around a VWAP read from another calculator, and a time-weighted
 * average price that starts again each day. Both fill their lines in a full pass and then update
 * from the first changed bar. The bands keep one entry per valid bar from the first with a VWAP,
 * so their indexes are shifted by that lead. The time-weighted average keeps one entry per bar,
 * with running sums beside it that let an update go on from the bar before. Both put the data
 * series' cursor back after a calculation.
 */
#include "indicators/classic/average_price_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Multipliers for a deviation of 1; LoadParams scales their distance from 1.
constexpr TLineMultArray c_arPlus{1.003333, 1.006666, 1.01};
constexpr TLineMultArray c_arMinus{0.996667, 0.993334, 0.99};

ParamRec Integer(std::string strName, std::int64_t nValue) {
  return ParamRec{.Name = std::move(strName), .ParamType = TLanguageDataType::dtInteger, .Value = nValue};
}

}  // namespace

// VWAP bands.

TVWAPBandsCalcSGDB::TVWAPBandsCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itVWAPBands, a_pdbData, std::move(lstParams), 6, 1, false) {}

void TVWAPBandsCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  std::int64_t nIntervalType = 2;
  std::int64_t nIntradayPeriod = 1;
  std::int64_t nTypeValue = 5;  // all 8 bytes, as they came
  if (const ParamRec* p = FindParam("IntervalType")) nIntervalType = p->AsInteger();
  if (const ParamRec* p = FindParam("IntradayPeriod")) nIntradayPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("TypeValue")) nTypeValue = p->Value;
  if (const ParamRec* p = FindParam("Deviation")) m_nArrayOffset = p->AsInteger();
  const char* levels[] = {"Level1", "Level2", "Level3"};
  for (std::size_t j = 0; j < 3; ++j) {
    if (const ParamRec* p = FindParam(levels[j])) m_arrLevels[j] = p->AsDouble();
  }
  // Requested on the first load only; a later load keeps the calculator it already has.
  if (!m_VWAPSGDB) {
    m_VWAPSGDB = RequestSubCalculator(
        IndicatorType::itVWAP, {Integer("BarMode", 0), Integer("FromTime", 0), Integer("IntervalType", nIntervalType),
                                Integer("IntradayPeriod", nIntradayPeriod), Integer("TypeValue", nTypeValue)});
  }
  // From the constants, so that reading the parameters again does not compound.
  for (std::size_t j = 0; j < 3; ++j) {
    // Only the distance from 1 is scaled: a deviation of 2 turns 1.01 into 1.02 and 0.99 into
    // 0.98, and a deviation of 0 puts all the bands on the VWAP.
    m_arrLinesPlusMult[j] = (c_arPlus[j] - 1) * m_nArrayOffset + 1;
    m_arrLinesMinusMult[j] = (c_arMinus[j] - 1) * m_nArrayOffset + 1;
  }
}

void TVWAPBandsCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // Cleared before the test, so that without a VWAP calculator or valid bars the lines end up
  // empty, which also sends the next update to the full pass.
  for (auto& line : lines) line.clear();
  if (!m_VWAPSGDB || v == 0) return NotificaProgress(100);
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  TProgressSteps progress(this, 0, 100);
  // Stays at v when no bar has a VWAP.
  m_nLead = v;
  for (std::int32_t b = 0; b < v; ++b) {
    double vwap = 0;
    if (!CalculatorValueAt(*m_pdbData, *m_VWAPSGDB, nFirst + b, vwap)) continue;
    // Must come before the first push, because the empty line is what marks the first bar with a
    // value. With v = 50 and the first VWAP at b = 3, the lines get up to 47 entries and entry 0
    // belongs to valid bar 3.
    if (lines[0].empty()) m_nLead = b;
    for (std::size_t j = 0; j < 3; ++j) {
      lines[j].push_back(vwap * m_arrLinesPlusMult[j]);
      lines[j + 3].push_back(vwap * m_arrLinesMinusMult[j]);
    }
    progress.Report(static_cast<double>(lines[0].size()), v);
  }
  m_pdbData->GoToIndex(nBack);
  NotificaProgress(100);
}

// A bar without a VWAP after the first with one cannot keep the entries in step with the bars: that is a full pass.
std::int32_t TVWAPBandsCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // Position of nStart among the valid bars: with 100 bars, 50 of them valid, bar 99 gives 49.
  const std::int32_t d = m_pdbData ? nStart + v - m_pdbData->GetSize() : 0;
  // A change before the lead could give an earlier bar its first VWAP and move every entry, so the
  // lines are built again.
  if (!m_VWAPSGDB || lines[0].empty() || d < m_nLead) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(v - m_nLead), 0);
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  TLineChanges changes(lines);
  for (std::int32_t b = d; b < v; ++b) {
    double vwap = 0;
    if (!CalculatorValueAt(*m_pdbData, *m_VWAPSGDB, nFirst + b, vwap)) {
      // Put back first, because the full pass saves the cursor itself and would otherwise return
      // to a bar in the middle of this loop.
      m_pdbData->GoToIndex(nBack);
      CreateIndicatorValues();
      return 0;
    }
    for (std::size_t j = 0; j < 3; ++j) {
      changes.Write(j, b - m_nLead, vwap * m_arrLinesPlusMult[j]);
      changes.Write(j + 3, b - m_nLead, vwap * m_arrLinesMinusMult[j]);
    }
  }
  m_pdbData->GoToIndex(nBack);
  return changes.Result();
}

// TWAP.

TTWAPCalcSGDB::TTWAPCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itTWAP, a_pdbData, std::move(lstParams), 1, 0, false) {}

// The duration of a bar is the price series'; another series has none.
std::int32_t TTWAPCalcSGDB::CalcFrom(std::int32_t nFrom, bool bFull) {
  const std::int32_t s = m_pdbData->GetSize();
  std::vector<double>& line = Lines()[0];
  line.resize(static_cast<std::size_t>(s), 0);
  m_lstSum.resize(static_cast<std::size_t>(s), 0);
  m_lstTime.resize(static_cast<std::size_t>(s), 0);
  auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  // The cursor moves in step with i, since the values, the duration and the day change are read
  // from the bar under it.
  m_pdbData->GoToIndex(nFrom);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFrom; i < s; ++i) {
    const bool bTrades = m_pdbData->GetValueByType(bar::Trades) != 0;
    // With a weight of 0 neither sum grows, so within a day a bar without trades repeats the
    // average before it.
    const std::int64_t d = bTrades && price ? price->Duration() : 0;
    const double p = m_pdbData->GetValueByType(11);
    bool bNewDay = i < 1;
    if (!bNewDay) {
      TDateTime dtBar = 0;
      TDateTime dtBefore = 0;
      m_pdbData->GetBasicDate(i, dtBar, false, false);
      m_pdbData->GetBasicDate(i - 1, dtBefore, false, false);
      // A price series knows its own day changes; for another one the whole parts of the two dates
      // are compared, which leaves out the time of day.
      bNewDay = price ? price->DateChanged() : std::floor(dtBar) != std::floor(dtBefore);
    }
    // Apart from the first bar of a day, each sum builds on the entry before, so the entries below
    // nFrom must already be right. Bars at 10 for 60 seconds and 13 for 30 give 990 / 90 = 11.
    m_lstSum[i] = bNewDay ? p * static_cast<double>(d) : m_lstSum[i - 1] + p * static_cast<double>(d);
    m_lstTime[i] = bNewDay ? d : m_lstTime[i - 1] + d;
    // Until the day has its first trade both sums are 0; the minimum of 1 makes the result 0
    // instead of a division by zero.
    changes.Write(0, i, m_lstSum[i] / static_cast<double>(std::max<std::int64_t>(m_lstTime[i], 1)));
    progress.Report(i + 1, s);
    m_pdbData->Next();
  }
  m_pdbData->GoToIndex(nBack);
  return changes.Result();
}

void TTWAPCalcSGDB::CreateIndicatorValues() {
  if (m_pdbData && m_pdbData->GetSize() > 0) CalcFrom(0, true);
  NotificaProgress(100);
}

std::int32_t TTWAPCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbData || m_pdbData->GetSize() == 0) return nStart;
  // nStart may equal the stored size, which is the case of a newly added bar. Beyond that, the
  // sums just before nStart do not exist yet.
  if (nStart > std::ssize(m_lstSum)) {
    CreateIndicatorValues();
    return 0;
  }
  CalcFrom(nStart, false);
  // Returns nStart whether or not a value changed, unlike the bands, which return what
  // TLineChanges found.
  return nStart;
}

}  // namespace velmar
