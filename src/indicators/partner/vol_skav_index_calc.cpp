/*
 * Relates the close's percentage distance from its average to an averaged volatility, giving one
 * value for each valid value of that volatility average. LoadParams requests the sources, and both
 * calculations place the cursor on a bar and call CalcValue with the matching index. Cursor and
 * index have to advance together, because CalcValue reads the bar under the cursor but writes at
 * the index.
 */
#include "indicators/partner/vol_skav_index_calc.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

namespace {

constexpr std::int32_t c_nPeriod = 21;

}  // namespace

TVolSkavIndexCalc::TVolSkavIndexCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itVolSkavIndex, a_pdbData, std::move(lstParams), 1, 1, false) {}

void TVolSkavIndexCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_Volatility =
      RequestSubCalculator(itVolatility, {IntegerParam("nPeriod", c_nPeriod), IntegerParam("kaType", 0),
                                          IntegerParam("nAvgPeriod", c_nPeriod), IntegerParam("kaAvgType", 0),
                                          IntegerParam("itType", Ord(itVolatility))});
  m_PriceAverage = RequestSubCalculator(itAverage, {IntegerParam("nDays", c_nPeriod), IntegerParam("kaType", 0)});
  // The second average is based on the volatility's ID, so it can be requested only once the
  // volatility exists. Without it the full calculation clears the line.
  if (!m_Volatility) return;
  m_VolatilityAverage = RequestSubCalculator(itAverage, {IntegerParam("nDays", c_nPeriod), IntegerParam("kaType", 0),
                                                         IntegerParam("BaseIndicatorID", m_Volatility->ID())});
}

double TVolSkavIndexCalc::IndexValue(double dClose, double dAverage, double dVolatility) {
  // Both values are divisors, so a zero in either ends here.
  if (dAverage == 0 || dVolatility == 0) return 0;
  // A close of 102, an average of 100 and a volatility of 4 give 2 percent, then 2 / 4 × 100 = 50.
  // A close of 98 gives the same 50, as the sign is dropped.
  return std::abs(dClose / dAverage - 1) * 100 / dVolatility * 100;
}

bool TVolSkavIndexCalc::CalcValue(std::int32_t k) {
  double average = 0;
  double volatility = 0;
  std::vector<double>& line = Lines()[0];
  // A missing source value also returns false, and the stored entry stays.
  if (k < 0 || k >= std::ssize(line) || !SubValue(m_VolatilityAverage, this, volatility) ||
      !SubValue(m_PriceAverage, this, average) || m_pdbData->GetValidSize() <= 0) {
    return false;
  }
  const double value = IndexValue(PriceSerieOf(m_pdbData).GetValueByType(0), average, volatility);
  if (!Differs(line[k], value)) return false;
  line[k] = value;
  return true;
}

void TVolSkavIndexCalc::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  if (!m_VolatilityAverage || !m_PriceAverage || !m_pdbData) {
    line.clear();
    return NotificaProgress(100);
  }
  m_WarmUps.Start(0, m_pdbData, {m_VolatilityAverage, m_PriceAverage});
  const std::int32_t nCount = std::max(m_VolatilityAverage->GetValidSize(), 0);
  line.resize(static_cast<std::size_t>(nCount), 0);
  if (nCount > 0) {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    // Skips the bars before the first volatility average: with 100 bars and 60 values, index 0 is
    // bar 40.
    m_pdbData->NextN(m_VolatilityAverage->GetSize() - nCount);
    TProgressSteps progress(this, 0, 100);
    for (std::int32_t k = 0; k < nCount; ++k) {
      CalcValue(k);
      m_pdbData->Next();
      progress.Report(k, nCount);
    }
  }
  NotificaProgress(100);
}

std::int32_t TVolSkavIndexCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  std::vector<double>& line = Lines()[0];
  if (!m_VolatilityAverage || !m_PriceAverage || !m_pdbData) return -1;
  const std::int32_t nSize = m_VolatilityAverage->GetSize();
  const std::int32_t nValid = std::max(m_VolatilityAverage->GetValidSize(), 0);
  a_nStart = m_WarmUps.Start(a_nStart, m_pdbData, {m_VolatilityAverage, m_PriceAverage});
  // Turns the start bar into a line index: bar 95 of 100 with 60 values gives 55. A negative
  // result means the start lies before the first value, and the line is rebuilt.
  const std::int32_t k0 = a_nStart + nValid - nSize;
  if (line.empty() || k0 < 0) {
    CreateIndicatorValues();
    return 0;
  }
  if (std::ssize(line) != nValid) line.resize(static_cast<std::size_t>(nValid), 0);
  if (k0 >= nValid) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(a_nStart);
  std::int32_t nFirst = -1;
  for (std::int32_t k = k0; k < nValid; ++k) {
    // The result is an index into the line, not a bar number.
    if (CalcValue(k) && nFirst < 0) nFirst = k;
    m_pdbData->Next();
  }
  return nFirst;
}

}  // namespace velmar
