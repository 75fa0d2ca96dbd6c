/*
 * Turns a price series into a line that compares each bar's price with the mean of its window, in
 * units of the window's mean deviation. The full pass reads the prices into an array and slides a
 * window sum along it. The partial pass resumes from a stored sum and rewrites just the tail,
 * which works only while the price and sum arrays still match the earlier outputs.
 */
#include "indicators/classic/cci_calc_sgdb.h"

#include <cmath>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TCCICalcSGDB::TCCICalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itCCI, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TCCICalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  // The constructor registers the object as itCCI; this parameter is what turns it into the other
  // type it serves.
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
  if (const ParamRec* p = FindParam("vtType")) m_vtType = static_cast<TSerieValueType>(p->Value);
}

void TCCICalcSGDB::Resize(std::int32_t nSize) {
  // Output j covers bars j to j + n - 1, so 10 bars with period 4 give 7 outputs.
  const auto L = static_cast<std::size_t>(std::max(nSize - m_nPeriod + 1, 0));
  Lines()[0].resize(L);
  m_lstAverageSum.resize(L);
  m_adTypicalPrices.resize(static_cast<std::size_t>(nSize));
}

// With the mean m of the window, (x - m) / (0.015 · D), D the mean of |m - price| over the window.
double TCCICalcSGDB::Value(std::int32_t j, double dSum) {
  const std::int32_t n = m_nPeriod;
  const double m = dSum / n;
  double deviation = 0;
  for (std::int32_t k = j; k < j + n; ++k) deviation += std::abs(m - m_adTypicalPrices[k]);
  const double D = deviation / n;
  const double x = m_adTypicalPrices[j + n - 1];
  // For prices 10, 11, 15 the mean is 12 and D is 2, giving 3 / 0.03 = 100. A flat window has D =
  // 0 and yields 0 instead of 0 / 0.
  return D == 0 ? 0 : (x - m) / (0.015 * D);
}

void TCCICalcSGDB::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = serie.GetSize();
  // The period stays 0 until LoadParams finds one, which also ends here with an empty line.
  if (n < 1 || n >= s) {
    Lines()[0].clear();
    m_lstAverageSum.clear();
    return NotificaProgress(100);
  }
  Resize(s);
  const std::vector<double> prices = ReadValues(serie, m_vtType, 0, s);
  std::copy(prices.begin(), prices.end(), m_adTypicalPrices.begin());
  double S = 0;
  for (std::int32_t k = 0; k < n; ++k) S += m_adTypicalPrices[k];
  const std::int32_t L = s - n + 1;
  TPercentProgress progress(this);
  for (std::int32_t j = 0; j < L; ++j) {
    if (j > 0) S += m_adTypicalPrices[j + n - 1] - m_adTypicalPrices[j - 1];
    m_lstAverageSum[j] = S;
    Lines()[0][j] = Value(j, S);
    progress.Report(j, L);
  }
  NotificaProgress(100);
}

// The window sums carry on from the output before the one of bar nStart.
std::int32_t TCCICalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (n < 1 || n >= s || nStart <= n || Lines()[0].empty() || nStart - n >= std::ssize(m_lstAverageSum)) {
    CreateIndicatorValues();
    return 0;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  Resize(s);
  const std::vector<double> prices = ReadValues(serie, m_vtType, nStart, s);
  std::copy(prices.begin(), prices.end(), m_adTypicalPrices.begin() + nStart);
  // This output's window ends at bar nStart - 1, the last one without changed prices. With n = 3
  // and nStart = 10 it is output 7, and the loop starts at output 8, bars 8 to 10.
  double S = m_lstAverageSum[nStart - n];
  TLineChanges changes(Lines());
  for (std::int32_t j = nStart - n + 1; j < s - n + 1; ++j) {
    S += m_adTypicalPrices[j + n - 1] - m_adTypicalPrices[j - 1];
    m_lstAverageSum[j] = S;
    changes.Write(0, j, Value(j, S));
  }
  return changes.Result();
}

}  // namespace velmar
