/*
 * Runs standard sub-calculators beside a price series and turns their values into codes and lines.
 * The derived classes request their sub-calculators in LoadParams through RequestHeard, and the
 * base class then walks the series' cursor and calls Step, which reads all the sources at that
 * bar. OnNewData decides when a pass may run, holding back early notices with the help of the size
 * of the last pass and a pending start. ValueCount limits a pass to the bars that all the sources
 * cover.
 */
#include "indicators/partner/jvx_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "indicators/classic/calc_support.h"
#include "indicators/partner/partner_support.h"

namespace velmar {
namespace {

// Given to the base class in place of the priority argument of the derived constructors. OnNewData
// relies on the series' notice coming after those of the sub-calculators.
constexpr std::int32_t c_nJvxPriority = 100;

// A missing calculator and a bar without a value both give 0, so Step needs no null checks.
double ValueOf(TCalcIndicatorData* Calc) {
  double dValue = 0;
  if (!Calc || !Calc->GetValue(nullptr, dValue)) return 0;
  return dValue;
}

}  // namespace

TJvxCalc::TJvxCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                   std::int32_t nLines)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nLines, c_nJvxPriority, false) {}

TCalcIndicatorData* TJvxCalc::RequestHeard(IndicatorType a_itType, ParamArray a_lstParams) {
  TCalcIndicatorData* calc = RequestSubCalculator(a_itType, std::move(a_lstParams));
  // Counted before the null check, so that a failed request leaves the list shorter than the count
  // and ValueCount gives 0.
  ++m_nRequested;
  if (calc) {
    calc->AddNotifiable(this, 0);
    m_lstHeard.push_back(calc);
  }
  return calc;
}

// A sub-calculator that tells of a new bar before the others have it would have them read out of line, since every
// line ends at the last bar: while the series is ahead of the last pass, what the sub-calculators tell waits for the
// series' own notification, which comes after theirs.
void TJvxCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                         std::int32_t a_nExtra) {
  // A notice that comes while a sub-calculator is unfinished is dropped, not stored as pending.
  if (!std::ranges::all_of(m_lstHeard, [](const TCalcIndicatorData* calc) { return calc->Progress() == 100; })) {
    return;
  }
  const bool bFromSub = Sender && Sender != m_pdbData;
  // A full change passes at once, and so does a notice while the lines are empty, as there is
  // nothing to keep in line. Otherwise, with 500 bars at the last pass and 501 now, a
  // sub-calculator's start of 499 is stored and no pass runs.
  if (bFromSub && a_atType != TDataChangeAction::caFull && m_pdbData && !Lines()[0].empty() &&
      m_pdbData->GetSize() != m_nComputedSize) {
    m_nPendingStart = m_nPendingStart < 0 ? a_nStart : std::min(m_nPendingStart, a_nStart);
    return;
  }
  std::int32_t nStart = a_nStart;
  // The earliest held start wins: with 499 pending, a series notice for bar 500 recomputes from
  // 499. The exchange also clears the pending start; a sub-calculator's notice that gets through
  // leaves it as it is.
  if (!bFromSub && m_nPendingStart >= 0) nStart = std::min(nStart, std::exchange(m_nPendingStart, -1));
  TCalcIndicatorData::OnNewData(Sender, nStart, a_atType, a_nExtra);
}

// Without every sub-calculator there is nothing to show.
std::int32_t TJvxCalc::ValueCount() {
  std::int32_t n = m_pdbData && m_lstHeard.size() == m_nRequested ? m_pdbData->GetValidSize() : 0;
  // The shortest source decides: 500 valid bars with sub-calculators of 500 and 480 values give
  // 480.
  for (TCalcIndicatorData* calc : m_lstHeard) n = std::min(n, calc->Count());
  return std::max(n, 0);
}

void TJvxCalc::CreateIndicatorValues() {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  if (nSize > 0) {
    TSerieCursorKeeper keep(*m_pdbData);
    const std::int32_t n = ValueCount();
    for (auto& line : Lines()) line.assign(static_cast<std::size_t>(n), 0);
    TPercentProgress progress(this);
    for (std::int32_t i = 0; i < n; ++i) {
      m_pdbData->GoToIndex(i);
      Step(i);
      // Measured against the whole series, which can be longer than the n values computed; the
      // closing call below brings the progress to 100.
      progress.Report(m_pdbData->GetActualIndex(), nSize);
    }
  }
  m_nComputedSize = nSize;
  NotificaProgress(100);
}

// The result is the first value rewritten, so that all of them reach the main side; with nothing to rewrite, the
// last value that was there.
std::int32_t TJvxCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  const auto c = static_cast<std::int32_t>(lines[0].size());
  const std::int32_t n = ValueCount();
  // Recorded even if nothing is rewritten, or OnNewData would go on holding the sub-calculators'
  // notices for this size.
  m_nComputedSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // Without a series n is 0, so any start returns here before the series is dereferenced. With
  // empty lines the result is -1.
  if (nStart >= n || nStart < 0) return c - 1;
  TSerieCursorKeeper keep(*m_pdbData);
  for (auto& line : lines) line.resize(static_cast<std::size_t>(n), 0);
  for (std::int32_t i = nStart; i < n; ++i) {
    m_pdbData->GoToIndex(i);
    Step(i);
  }
  return nStart;
}

// The trend tracker.

TJvxRastreadorCalcSGDB::TJvxRastreadorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                               std::int32_t)
    : TJvxCalc(nID, IndicatorType::itJvxRastreador, a_pdbData, std::move(lstParams), 3) {}

void TJvxRastreadorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_HiLoActivator = RequestHeard(IndicatorType::itHiLoActivator, {IntegerParam("nPeriod", 38)});
  m_AvgExp1 = RequestHeard(IndicatorType::itAverage,
                           {IntegerParam("nDays", 59), IntegerParam("kaType", Ord(RuvAverageType::kaExponential)),
                            IntegerParam("vType", 0)});
  m_AvgExp2 = RequestHeard(IndicatorType::itAverage,
                           {IntegerParam("nDays", 122), IntegerParam("kaType", Ord(RuvAverageType::kaExponential)),
                            IntegerParam("vType", 0)});
}

void TJvxRastreadorCalcSGDB::Step(std::int32_t i) {
  const double A = ValueOf(m_HiLoActivator);
  const double E1 = ValueOf(m_AvgExp1);
  const double E2 = ValueOf(m_AvgExp2);
  const double C = m_pdbData->GetValueByType(bar::Close);
  TDoubleListArray& lines = Lines();
  const auto k = static_cast<std::size_t>(i);
  // The comparisons are strict, so a tie or a disagreement gives 0. With averages of 102 and 100,
  // an activator at 98 and a close of 105, the code is 1 and the two lines are 103 and 107.
  lines[0][k] = E2 < E1 && A < C ? 1 : (E2 > E1 && A > C ? 2 : 0);
  lines[1][k] = C - (E1 - E2);
  // The distance keeps its sign: when the first average is the lower one, this line falls below
  // the close and the other rises above it.
  lines[2][k] = C + (E1 - E2);
}

// The exhaustion oscillator.

TJvxOsciladorCalcSGDB::TJvxOsciladorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                             std::int32_t)
    : TJvxCalc(nID, IndicatorType::itJvxOscilador, a_pdbData, std::move(lstParams), 1) {}

void TJvxOsciladorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  const bool bRenko = m_pdbData && m_pdbData->GetLevel() == TSerieLevel::lvRenko;
  m_bBBFilter = false;
  if (m_pdbData) {
    // The index futures, on bars of up to a minute.
    const std::string_view ticker = m_pdbData->AssetID().strTicker;
    const TSerieLevel level = m_pdbData->GetLevel();
    const std::int32_t nOffset = m_pdbData->GetOffset();
    // A 30-second or a 1-minute chart of these tickers turns the filter on; a 2-minute one does
    // not.
    m_bBBFilter =
        (ticker.starts_with("WIN") || ticker.starts_with("IND")) &&
        ((level == TSerieLevel::lvSecond && nOffset <= 60) || (level == TSerieLevel::lvMinute && nOffset == 1));
  }
  // Renko charts take a longer band period, 50 instead of 14, and below it a slightly shorter RSI,
  // 6 instead of 7.
  m_BollingerBands =
      RequestHeard(IndicatorType::itBollingerBands, {DoubleParam("sDevs", 2.0), IntegerParam("nDays", bRenko ? 50 : 14),
                                                     IntegerParam("kaType", Ord(RuvAverageType::kaArithmetic))});
  m_Rsi = RequestHeard(IndicatorType::itRSI, {IntegerParam("Periodo", bRenko ? 6 : 7), IntegerParam("Tipo", 0)});
}

// Where the bands have no value the oscillator gives 0.
void TJvxOsciladorCalcSGDB::Step(std::int32_t i) {
  double U = 0;
  double Lw = 0;
  std::int32_t nCode = 0;
  if (m_BollingerBands && m_BollingerBands->GetDoubleValue(nullptr, U, Lw)) {
    const double R = ValueOf(m_Rsi);
    const double C = m_pdbData->GetValueByType(bar::Close);
    const double dWidth = std::abs(U - Lw);
    // Both limits are excluded, so widths of exactly 400 or 1500 fail. Without the filter any
    // width passes.
    const bool bPasses = !m_bBBFilter || (dWidth > 400 && dWidth < 1500);
    // With bands at 120500 and 120000 the width of 500 passes the filter; a close of 119900 with
    // an RSI of 15 then gives 1. A close on the band itself, or an RSI of exactly 20, gives 0.
    if (bPasses && Lw > C && R < 20) {
      nCode = 1;
    } else if (bPasses && U < C && R > 80) {
      nCode = 2;
    }
  }
  Lines()[0][static_cast<std::size_t>(i)] = nCode;
}

}  // namespace velmar
