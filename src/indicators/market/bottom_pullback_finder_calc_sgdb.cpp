/*
 * Computes two finders that differ in their step for one bar but share the walk over the bars.
 * LoadParams requests the sub-calculators; both calculation methods then pass WalkDriver the one
 * that drives the walk, or null if a needed one is absent, and a Step that fills both lines at
 * index i. Step reads its inputs at the cursor of the shared series, so WalkDriver must place that
 * cursor before each call. The lines are as long as the driver's valid values and end at the last
 * bar of the series.
 */
#include "indicators/market/bottom_pullback_finder_calc_sgdb.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/classic/power_calc_sgdb.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/classic/smoothed_oscillator_calc_sgdb.h"
#include "indicators/classic/williams_ravi_calc_sgdb.h"
#include "indicators/market/market_params.h"

namespace velmar {
namespace {

// The walk that both finders make over the bars of their driving sub-calculator: the whole of them, or from bar
// nStart of the series on in an update. The cursor of the shared series comes back to where it stood.
template <class TStep>
std::int32_t WalkDriver(TCalcIndicatorData& Finder, TDoubleListArray& lines, TCustomCalcSGDB* Serie,
                        TCalcIndicatorData* Driver, bool bFull, std::int32_t nStart, TStep&& step) {
  if (!Serie || !Driver) {
    // Without its sub-calculators a finder has no bars to walk.
    for (std::vector<double>& line : lines) line.clear();
    if (bFull) Finder.NotificaProgress(100);
    return bFull ? 0 : -1;
  }
  const std::int32_t S = Serie->GetSize();
  const std::int32_t N = std::max(Driver->GetValidSize(), 0);
  // The driver's values belong to the last N bars: with S = 200 and N = 184, index 0 is bar 16 and
  // an update from bar 199 recomputes index 183 alone.
  const std::int32_t nFirstBar = S - N;
  // An update becomes a full calculation, with progress and a result of 0, if the lines hold at
  // most one value or nStart lies outside the driver's bars.
  if (!bFull && (lines[0].size() <= 1 || nStart < nFirstBar || nStart >= S)) bFull = true;
  std::int32_t nFrom = 0;
  if (bFull) {
    for (std::vector<double>& line : lines) line.assign(static_cast<std::size_t>(N), 0);
  } else {
    for (std::vector<double>& line : lines) line.resize(static_cast<std::size_t>(N), 0);
    nFrom = nStart - nFirstBar;
  }
  const std::int32_t nBack = Serie->GetActualIndex();
  TPercentProgress progress(bFull ? &Finder : nullptr);
  if (N > 0) Serie->GoToIndex(nFirstBar + nFrom);
  for (std::int32_t i = nFrom; i < N; ++i) {
    step(static_cast<std::size_t>(i));
    progress.Report(i, N);
    // The cursor is set by index after each step, so the walk does not depend on where a step
    // leaves it; after the last bar there is nowhere to go.
    if (i + 1 < N) Serie->GoToIndex(nFirstBar + i + 1);
  }
  Serie->GoToIndex(nBack);
  if (bFull) {
    Finder.NotificaProgress(100);
    return 0;
  }
  return nFrom < N ? nFrom : -1;
}

}  // namespace

// Bottom finder.

TBottomFinderCalcSGDB::TBottomFinderCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itBottomFinder, a_pdbData, std::move(lstParams), 2, 3, false) {
  SetDoubleValued(true);
}

TBottomFinderCalcSGDB::~TBottomFinderCalcSGDB() = default;

void TBottomFinderCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_Stochastic = dynamic_cast<TFullStochasticCalcSGDB*>(RequestSubCalculator(
      IndicatorType::itFullStochastic, {IntegerParam("nPeriod", 14), IntegerParam("nSmoothPeriod", 3)}));
  // The trigger averages the stochastic, which it finds by its ID, so it can only be requested
  // once the stochastic exists.
  if (m_Stochastic) {
    m_Trigger = dynamic_cast<TAverageCalcSGDB*>(RequestSubCalculator(
        IndicatorType::itAverage, {IntegerParam("nDays", 3), IntegerParam("BaseIndicatorID", m_Stochastic->ID())}));
  }
  m_ADX = dynamic_cast<TAdxCalcSGDB*>(
      RequestSubCalculator(IndicatorType::itADX, {IntegerParam("nPeriod", 9), IntegerParam("nSmoothPeriod", 9),
                                                  IntegerParam("kaType", Ord(RuvAverageType::kaADX))}));
}

void TBottomFinderCalcSGDB::Step(std::size_t i) {
  TDoubleListArray& lines = Lines();
  // Both values are zeroed first, so each early exit below leaves a defined 0 for what could not
  // be read.
  lines[0][i] = lines[1][i] = 0;
  double TRIG = 0;
  double STO = 0;
  if (!m_Trigger->GetValue(m_pdbData, TRIG) || !m_Stochastic->GetValue(m_pdbData, STO)) return;
  lines[0][i] = STO - TRIG;
  double ADX = 0;
  if (!m_ADX->GetValue(m_pdbData, ADX) || !m_pdbData->Prior()) return;
  if (double PREV = 0; m_ADX->GetValue(m_pdbData, PREV)) {
    // With a stochastic of 10, an ADX falling from 30 to 28 gives 30 + 5 - 28 = 7, and one rising
    // from 28 to 30 gives 30 + 15 - 28 = 17. From 25 up the first form applies whatever the ADX
    // does: 40 with the same fall gives 30 - 5 - 28 = -3.
    lines[1][i] = STO >= 25 || PREV >= ADX ? PREV + (25 - STO) / 3 - ADX : ADX + (25 - STO) - PREV;
  }
  m_pdbData->Next();
}

void TBottomFinderCalcSGDB::CreateIndicatorValues() {
  // Step uses all three sub-calculators without checking them, so the driver is passed only if the
  // other two exist.
  WalkDriver(*this, Lines(), m_pdbData, m_Stochastic && m_ADX ? m_Trigger : nullptr, true, 0,
             [&](std::size_t i) { Step(i); });
}

std::int32_t TBottomFinderCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  return WalkDriver(*this, Lines(), m_pdbData, m_Stochastic && m_ADX ? m_Trigger : nullptr, false, nStart,
                    [&](std::size_t i) { Step(i); });
}

// Pullback finder.

TPullbackFinderCalcSGDB::TPullbackFinderCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPullbackFinder, a_pdbData, std::move(lstParams), 2, 1, false) {
  SetDoubleValued(true);
}

TPullbackFinderCalcSGDB::~TPullbackFinderCalcSGDB() = default;

void TPullbackFinderCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The two periods come under different names, nPeriod for Williams %R and Periodo for the RSI;
  // an absent one leaves its field unchanged.
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriodWil = p->AsInteger();
  if (const ParamRec* p = FindParam("Periodo")) m_nPeriodRSI = p->AsInteger();
  m_Williams = dynamic_cast<TWilliamsRCalcSGDB*>(
      RequestSubCalculator(IndicatorType::itWilliamsR, {IntegerParam("nPeriod", m_nPeriodWil)}));
  m_IFR =
      dynamic_cast<TRsiCalcSGDB*>(RequestSubCalculator(IndicatorType::itRSI, {IntegerParam("Periodo", m_nPeriodRSI)}));
}

void TPullbackFinderCalcSGDB::Step(std::size_t i) {
  TDoubleListArray& lines = Lines();
  lines[0][i] = lines[1][i] = 0;
  double RSI = 0;
  double WR = 0;
  if (!m_IFR->GetValue(m_pdbData, RSI) || !m_Williams->GetValue(m_pdbData, WR)) return;
  const double trend = RSI - 50;
  lines[1][i] = trend;
  // Measures how far %R lies beyond -80 or -20: -90 gives 10, -10 gives -10, and anything between
  // the limits gives 0. An RSI of 60 keeps the 10, which is stored as 20, while an RSI of 40 drops
  // it. A trend of exactly 0 counts as down.
  double signal = WR <= -80 ? -WR - 80 : WR >= -20 ? -WR - 20 : 0;
  // A signal against the trend is dropped.
  if ((trend > 0 && signal < 0) || (trend <= 0 && signal > 0)) signal = 0;
  lines[0][i] = 2 * signal;
}

void TPullbackFinderCalcSGDB::CreateIndicatorValues() {
  // The RSI drives the walk, but only if Williams %R exists too, as Step reads both unchecked.
  WalkDriver(*this, Lines(), m_pdbData, m_Williams ? m_IFR : nullptr, true, 0, [&](std::size_t i) { Step(i); });
}

std::int32_t TPullbackFinderCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  return WalkDriver(*this, Lines(), m_pdbData, m_Williams ? m_IFR : nullptr, false, nStart,
                    [&](std::size_t i) { Step(i); });
}

}  // namespace velmar
