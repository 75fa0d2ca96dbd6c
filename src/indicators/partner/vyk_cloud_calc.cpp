/*
 * Fills two sets of lines from other calculators, one entry for each valid bar: a cloud of 13
 * lines out of channels, averages and a pivot, and 43 zone lines out of a single pivot. An entry
 * of -1 marks a bar without a value. A full calculation writes that mark wherever a source gives
 * nothing, while an update leaves the stored entry alone. Both ask the warm-up watch about their
 * sources before they walk the bars, and an update returns the first index it changed, or -1.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "indicators/classic/pivot_calc_sgdb.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/vyk_calc.h"

namespace velmar {

using enum IndicatorType;

namespace {

constexpr double c_dNone = -1;
constexpr std::size_t c_nCloudLines = 13;
constexpr std::size_t c_nPivotLines = 7;
constexpr std::size_t c_nFirstPivotLine = 6;
// The length of this table also sets the number of zone lines, 2 × 21 + 1 = 43, so one more ratio
// means two more lines.
constexpr std::array<double, 21> c_arZoneRatios{0,     0.1,   0.236, 0.382, 0.5,   0.618, 0.666, 0.764, 0.88,  1,  1.1,
                                                1.236, 1.382, 1.5,   1.618, 1.764, 1.88,  2,     2.236, 2.618, 2.8};

// The keys of a pivot and its ratios.
ParamArray PivotParams(bool bNormal, TPivotMethod Method, const double* pRatios, std::size_t nRatios) {
  // The ratios go in as numbered keys, and PivotRatios holds their count: the cloud's two become
  // RatioItem0 = 0.618 and RatioItem1 = 1.0. pRatios has to point to at least nRatios values.
  ParamArray params{BooleanParam("PivotbNormal", bNormal), IntegerParam("PivotMethod", Ord(Method)),
                    IntegerParam("PivotLines", 1), IntegerParam("PivotRatios", static_cast<std::int64_t>(nRatios))};
  for (std::size_t i = 0; i < nRatios; ++i) params.push_back(DoubleParam(fmt::format("RatioItem{}", i), pRatios[i]));
  return params;
}

bool PivotValues(TCalcIndicatorData* Pivot, const TCustomCalcSGDB* Sender, std::vector<double>& Values,
                 std::size_t nCount) {
  // The cast gives null for a missing pivot as well as for a calculator of another type, and both
  // count as no value.
  auto* pivot = dynamic_cast<TPivotCalcSGDB*>(Pivot);
  const bool bValid = pivot && pivot->GetPivotDoubleValue(Sender, Values);
  // Callers index up to nCount - 1, so the list is brought to that length whatever the pivot
  // delivered; entries it did not supply are 0.
  Values.resize(nCount, 0);
  return bValid;
}

// Sets the flag but does not clear it, so that one flag can gather the changes of several lines at
// a bar. The line has to hold entry i already.
void Write(std::vector<double>& Line, std::int32_t i, double dValue, bool& bWritten) {
  if (!Differs(Line[i], dValue)) return;
  Line[i] = dValue;
  bWritten = true;
}

}  // namespace

// Cloud.

TVykCloudCalcSGDB::TVykCloudCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itVykCloud, a_pdbData, std::move(lstParams), c_nCloudLines, 10, false) {}

// A virtual call inside a destructor runs this class's own version.
TVykCloudCalcSGDB::~TVykCloudCalcSGDB() { FreeOwnCalculators(); }

// Its own averages leave before the base does.
void TVykCloudCalcSGDB::FreeOwnCalculators() {
  m_ADPAverage34SGDB.reset();
  m_ADPAverage72SGDB.reset();
}

void TVykCloudCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  const auto keltner = [&](std::int32_t nDays, double dMult) {
    return RequestSubCalculator(
        itKeltner, {IntegerParam("nDays", nDays), IntegerParam("kaType", 1), DoubleParam("sKeltnerMult", dMult)});
  };
  m_Keltner12SGDB = keltner(187, 13.0);
  m_Keltner9SGDB = keltner(177, 9.0);
  const auto adaptive = [&](std::int32_t nPeriod, std::int32_t nFast, std::int32_t nSlow) {
    if (!m_pdbData) return TCalcIndicatorPtr();
    // These averages are created directly instead of being requested from the manager, so this
    // object has to hold and release them. Without price data the pointers stay empty and Ready
    // fails.
    return TCalcIndicatorManager::CreateIndicatorByType(
        -1, m_pdbData, itAdaptiveMovingAvg,
        {IntegerParam("Period", nPeriod), IntegerParam("nFastSC", nFast), IntegerParam("nSlowSC", nSlow)},
        TBaseSerieReference::bsrNone);
  };
  m_ADPAverage34SGDB = adaptive(34, 9, 9);
  m_ADPAverage72SGDB = adaptive(72, 17, 34);
  constexpr std::array<double, 2> ratios{0.618, 1.0};
  m_PivotNormalSGDB = RequestSubCalculator(itPivot, PivotParams(true, TPivotMethod::pmClassic, ratios.data(), 2));
}

// Pointers in this list can be null until Ready has passed, so both calculations check Ready
// before they ask for it.
std::vector<TCustomCalcSGDB*> TVykCloudCalcSGDB::Sources() const {
  return {m_Keltner9SGDB, m_Keltner12SGDB, m_ADPAverage34SGDB.get(), m_ADPAverage72SGDB.get(), m_PivotNormalSGDB};
}

bool TVykCloudCalcSGDB::Ready() const {
  return m_pdbData && m_Keltner12SGDB && m_Keltner9SGDB && m_ADPAverage34SGDB && m_ADPAverage72SGDB &&
         m_PivotNormalSGDB;
}

// Only added entries receive -1; those already there keep their values. In an update a new bar
// therefore shows the mark until a source delivers.
void TVykCloudCalcSGDB::PrepareLines() {
  const auto nCount = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  for (auto& line : Lines()) line.resize(nCount, c_dNone);
}

bool TVykCloudCalcSGDB::ComputeBar(std::int32_t i, bool bFull) {
  TDoubleListArray& lines = Lines();
  bool bWritten = false;
  const auto band = [&](TCalcIndicatorData* Keltner, std::size_t nLine) {
    double upper = 0;
    double lower = 0;
    // A value counts only from the source's warm-up on: with a warm-up of 10, bar 9 is treated as
    // having none and bar 10 is the first to be used.
    const bool bValue = Keltner->GetDoubleValue(this, upper, lower) && i >= WarmUp(Keltner, m_pdbData);
    if (bValue && (bFull || Differs(lines[nLine][i], upper))) {
      lines[nLine][i] = upper;
      lines[nLine + 1][i] = lower;
      bWritten = true;
    } else if (!bValue && bFull) {
      Write(lines[nLine], i, c_dNone, bWritten);
      Write(lines[nLine + 1], i, c_dNone, bWritten);
    }
  };
  band(m_Keltner9SGDB, 0);
  band(m_Keltner12SGDB, 2);
  const auto average = [&](TCalcIndicatorData* Average, std::size_t nLine) {
    double value = 0;
    const bool bValue = Average->GetValue(this, value) && i >= WarmUp(Average, m_pdbData);
    // Without a value the full calculation stores the mark, and an update does nothing.
    if (bValue || bFull) Write(lines[nLine], i, bValue ? value : c_dNone, bWritten);
  };
  average(m_ADPAverage34SGDB.get(), 4);
  average(m_ADPAverage72SGDB.get(), 5);
  std::vector<double> pivots;
  const bool bPivot = PivotValues(m_PivotNormalSGDB, this, pivots, c_nPivotLines);
  // When neither flag is set the loop does not run, so the seven pivot entries of the bar stay as
  // they are.
  for (std::size_t k = 0; k < c_nPivotLines && (bPivot || bFull); ++k) {
    Write(lines[c_nFirstPivotLine + k], i, bPivot ? pivots[k] : c_dNone, bWritten);
  }
  return bWritten;
}

void TVykCloudCalcSGDB::CreateIndicatorValues() {
  if (!Ready()) {
    // Empty lines send the next update back to the full calculation, so the cloud fills once its
    // sources are there.
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  PrepareLines();
  m_WarmUps.Start(0, m_pdbData, Sources());
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  const TCursorGuard guard(m_pdbData);
  // The walk starts at the first bar, so entry i belongs to the i-th bar from there, and each pass
  // moves both index and cursor by one.
  m_pdbData->PriorAll();
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 0; i < nCount; ++i) {
    ComputeBar(i, true);
    m_pdbData->Next();
    progress.Report(i, nCount);
  }
  NotificaProgress(100);
}

std::int32_t TVykCloudCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  // Tested before Ready, so an update on empty lines takes the full path even when a source is
  // absent, and returns 0.
  if (Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!Ready()) return -1;
  PrepareLines();
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  // The walk uses the start the watch returns, not a_nStart itself.
  const std::int32_t nStart = m_WarmUps.Start(a_nStart, m_pdbData, Sources());
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(nStart);
  std::int32_t nFirst = -1;
  for (std::int32_t i = nStart; i < nCount; ++i) {
    if (ComputeBar(i, false) && nFirst < 0) nFirst = i;
    m_pdbData->Next();
  }
  return nFirst;
}

// Zones.

TVykZonesCalcSGDB::TVykZonesCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itVykZones, a_pdbData, std::move(lstParams), 2 * c_arZoneRatios.size() + 1, 2, false) {}

void TVykZonesCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Without this key the pivot is requested with the default, true.
  if (const ParamRec* p = FindParam("PivotbNormal")) m_bNormal = p->AsBoolean();
  m_PivotSGDB = RequestSubCalculator(
      itPivot, PivotParams(m_bNormal, TPivotMethod::pmTavrin, c_arZoneRatios.data(), c_arZoneRatios.size()));
}

void TVykZonesCalcSGDB::PrepareLines() {
  const auto nCount = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  for (auto& line : Lines()) line.resize(nCount, c_dNone);
}

void TVykZonesCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  if (!m_pdbData || !m_PivotSGDB) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  PrepareLines();
  m_WarmUps.Start(0, m_pdbData, {m_PivotSGDB});
  const auto nCount = static_cast<std::int32_t>(lines[0].size());
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  TProgressSteps progress(this, 0, 50);
  std::vector<double> pivots;
  for (std::int32_t i = 0; i < nCount; ++i) {
    const bool bPivot = PivotValues(m_PivotSGDB, this, pivots, lines.size());
    // All 43 lines are written at each bar without comparing, so older values are replaced, by the
    // mark where the pivot gives none.
    for (std::size_t k = 0; k < lines.size(); ++k) lines[k][i] = bPivot ? pivots[k] : c_dNone;
    m_pdbData->Next();
    progress.Report(i, nCount);
  }
  NotificaProgress(100);
}

// A bar where the pivot has no value changes nothing.
std::int32_t TVykZonesCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  if (lines[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!m_pdbData || !m_PivotSGDB) return -1;
  PrepareLines();
  const auto nCount = static_cast<std::int32_t>(lines[0].size());
  const std::int32_t nStart = m_WarmUps.Start(a_nStart, m_pdbData, {m_PivotSGDB});
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(nStart);
  std::int32_t nFirst = -1;
  std::vector<double> pivots;
  for (std::int32_t i = nStart; i < nCount; ++i) {
    if (PivotValues(m_PivotSGDB, this, pivots, lines.size())) {
      // nFirst is handed over here because no other statement in this walk can move it from -1,
      // and it becomes the result.
      for (std::size_t k = 0; k < lines.size(); ++k) StoreChanged(lines[k], i, pivots[k], nFirst);
    }
    m_pdbData->Next();
  }
  return nFirst;
}

}  // namespace velmar
