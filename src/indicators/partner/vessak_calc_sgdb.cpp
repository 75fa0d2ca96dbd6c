/*
 * Adds up, bar by bar, how far the close stands from four sub-calculator values, and smooths that
 * running total into a signal line. LoadParams has to come first, since it requests the four
 * sources that Distance reads. The full calculation rebuilds both lines. An update walks on from a
 * start bar, using the totals already stored, and returns the first position it changed, -1 for
 * none, or 0 after a rebuild.
 */
#include "indicators/partner/vessak_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

namespace {

// The first value of the signal: the mean of the line's first n values.
double SignalSeed(const std::vector<double>& Line, std::int32_t n) {
  // Needs n values in the line. The update calls it only while the signal line has entries, and
  // that line is sized so that it has some only from n line values on.
  double sum = 0;
  for (std::int32_t i = 0; i < n; ++i) sum += Line[i];
  return sum / n;
}

}  // namespace

TVessakCalcSGDB::TVessakCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedUpdateCalc(nID, itVessak, a_pdbData, std::move(lstParams), 2, 3, false) {
  SetDoubleValued(true);
}

void TVessakCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nAvgPeriod")) m_nTriggerPeriod = p->AsInteger();
  // An odd period rounds up: 9 gives 4.5 and so 5. It is derived after nPeriod is read, so that a
  // period from the parameters also sets the half.
  m_nPeriodAvg05 = static_cast<std::int32_t>(std::ceil(m_nPeriod * 0.5));
  const auto average = [&](std::int32_t nDays) {
    return RequestSubCalculator(
        itAverage, {IntegerParam("nDays", nDays), IntegerParam("kaType", Ord(RuvAverageType::kaExponential))});
  };
  m_AverageXSGDB = average(m_nPeriod);
  m_Average05XSGDB = average(m_nPeriodAvg05);
  m_NeravXSGDB = RequestSubCalculator(itNerav, {IntegerParam("nPeriod", m_nPeriod)});
  m_Nerav05XSGDB = RequestSubCalculator(itNerav, {IntegerParam("nPeriod", m_nPeriodAvg05)});
}

bool TVessakCalcSGDB::Distance(TCustomCalcSGDB& Prices, double& d) {
  double average = 0;
  double average05 = 0;
  double nerav = 0;
  double nerav05 = 0;
  // One source without a value rejects the whole bar, so the total is not moved by a partial sum.
  if (!SubValue(m_AverageXSGDB, this, average) || !SubValue(m_Average05XSGDB, this, average05) ||
      !SubValue(m_NeravXSGDB, this, nerav) || !SubValue(m_Nerav05XSGDB, this, nerav05)) {
    return false;
  }
  const double close = Prices.GetValueByType(0);
  // Distances keep their sign and can cancel out: a close of 10 against 9, 8, 11 and 10 gives 1 +
  // 2 - 1 + 0 = 2.
  d = (close - average) + (close - nerav) + (close - average05) + (close - nerav05);
  return true;
}

void TVessakCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  std::int32_t i = 0;
  const std::int32_t nValid = m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0;
  if (nValid > 0 && m_NeravXSGDB) {
    TCustomCalcSGDB& prices = PriceSerieOf(m_pdbData);
    lines[0].assign(static_cast<std::size_t>(nValid), 0);
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    m_pdbData->NextN(m_pdbData->GetSize() - nValid);
    TProgressSteps progress(this, 0, 50);
    do {
      double d = 0;
      if (Distance(prices, d)) {
        // i moves on only for bars with all four values, so bars without them leave no gap, and
        // the resize below cuts the unused end.
        lines[0][i] = i == 0 ? d : lines[0][i - 1] + d;
        ++i;
      }
      progress.Report(i, nValid);
    } while (i < nValid && m_pdbData->Next());
  }
  lines[0].resize(static_cast<std::size_t>(i));
  lines[1] = lines[0];
  TAverageCalcSGDB::CalcAverageList(lines[1], m_nTriggerPeriod, RuvAverageType::kaExponential, nullptr);
  NotificaProgress(100);
}

// Position 0 is never computed again, and the signal steps only where the line changed. A change among the line's
// first n values makes the signal's first value again, their mean, as the full calculation seeds it.
std::int32_t TVessakCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  if (lines[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!m_NeravXSGDB || !m_pdbData) return -1;
  TCustomCalcSGDB& prices = PriceSerieOf(m_pdbData);
  const std::int32_t nCount = std::max(m_NeravXSGDB->GetValidSize(), 0);
  const std::int32_t n = m_nTriggerPeriod;
  lines[0].resize(static_cast<std::size_t>(nCount), 0);
  lines[1].resize(static_cast<std::size_t>(std::max(nCount - n + 1, 0)), 0);
  const std::int32_t nValid = m_pdbData->GetValidSize();
  if (a_nStart >= nValid) return -1;
  // Line positions are counted back from the last bar: with 100 valid bars and 29 Nerav values the
  // offset is 71, so bar 90 has position 19.
  const std::int32_t nOffset = nValid - nCount;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(a_nStart);
  std::int32_t nFirst = -1;
  for (std::int32_t b = a_nStart; b < nValid; ++b) {
    double d = 0;
    const std::int32_t p = b - nOffset;
    if (p >= 1 && p < nCount && Distance(prices, d)) {
      // Walking forwards matters here: a corrected total at p is the base for p + 1, which carries
      // the correction on to later bars.
      const double value = lines[0][p - 1] + d;
      if (Differs(lines[0][p], value)) {
        lines[0][p] = value;
        if (nFirst < 0) nFirst = p;
        // Signal entry p - n + 1 belongs to line position p. With n = 3, position 5 writes entry 3
        // from entry 2.
        if (p - n >= 0 && p - n + 1 < std::ssize(lines[1])) {
          lines[1][p - n + 1] = TAverageCalcSGDB::MovingExponential(value, n, lines[1][p - n]);
        } else if (p < n && !lines[1].empty()) {
          lines[1][0] = SignalSeed(lines[0], n);
        }
      }
    }
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

}  // namespace velmar
