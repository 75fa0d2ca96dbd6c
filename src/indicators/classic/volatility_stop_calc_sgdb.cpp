#include "indicators/classic/volatility_stop_calc_sgdb.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "indicators/classic/classic_bars.h"

namespace velmar {

TVSSCalcSGDB::TVSSCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itVSS, a_pdbData, std::move(lstParams), 2, 2, false) {}

void TVSSCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("sMult")) m_dMult = p->AsDouble();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("Offset")) SetOffSet(p->AsInteger());
  // A smoothing period of 1 is requested because the averaging over the period happens in
  // CalcFrom.
  m_TR = RequestSubCalculator(
      IndicatorType::itTR,
      {ParamRec{.Name = "nSmoothPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = 1},
       ParamRec{
           .Name = "kaType", .ParamType = TLanguageDataType::dtInteger, .Value = Ord(RuvAverageType::kaArithmetic)}});
}

// Requires nFrom to be at least n, since the window starts at nFrom - n. The n bars before nFrom
// only fill the queues and the sum.
std::int32_t TVSSCalcSGDB::CalcFrom(std::int32_t nFrom, bool bFull) {
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = m_pdbData->GetSize();
  TDoubleListArray& lines = Lines();
  for (std::size_t k = 0; k < 2; ++k) lines[k].resize(static_cast<std::size_t>(s), 0);
  const std::int32_t nFirst = nFrom - n;
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, nFirst, s);
  // The first bar has no true range: it counts 0.
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  std::vector<double> ranges;
  for (std::int32_t b = nFirst; b < s; ++b) {
    double tr = 0;
    CalculatorValueAt(*m_pdbData, *m_TR, b, tr);
    ranges.push_back(tr);
  }
  m_pdbData->GoToIndex(nBack);
  const auto at = [&](std::int32_t b) -> const TBarOHLC& { return bars[static_cast<std::size_t>(b - nFirst)]; };
  std::deque<std::int32_t> highest;
  std::deque<std::int32_t> lowest;
  double sum = 0;
  TLineChanges changes(lines);
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t b = nFirst; b < s; ++b) {
    // Bar b is evaluated before it joins the queues and the sum, so both describe bars b - n to b
    // - 1. The queues cannot be empty here, because bar b - 1 was the last one pushed.
    if (b >= nFrom) {
      while (highest.front() < b - n) highest.pop_front();
      while (lowest.front() < b - n) lowest.pop_front();
      const double atr = sum / n;
      // With a lowest close of 100, a highest of 110, a mean range of 2 and a multiplier of 3,
      // upper is 106 and lower 104.
      const double upper = at(lowest.front()).dClose + m_dMult * atr;
      const double lower = at(highest.front()).dClose - m_dMult * atr;
      const double dh = std::abs(lower - at(b).dHigh);
      const double dl = std::abs(at(b).dLow - upper);
      // Continuing those numbers, a bar with high 112 and low 109 has distances 8 and 3 and takes
      // upper, while high 101 and low 98 give 3 and 8 and take lower. Equal distances take lower.
      const bool bAbove = !(dh <= dl);
      if (lines[0][b] != (bAbove ? upper : lower)) {
        changes.Write(0, b, bAbove ? upper : lower);
        changes.Write(1, b, bAbove ? 1 : 0);
      }
      // The range of bar b - n leaves after its use, and that of bar b enters below, so the sum
      // always spans n bars.
      sum -= ranges[static_cast<std::size_t>(b - n - nFirst)];
      progress.Report(b, s);
    }
    sum += ranges[static_cast<std::size_t>(b - nFirst)];
    const double close = at(b).dClose;
    while (!highest.empty() && at(highest.back()).dClose <= close) highest.pop_back();
    while (!lowest.empty() && at(lowest.back()).dClose >= close) lowest.pop_back();
    highest.push_back(b);
    lowest.push_back(b);
  }
  return changes.Result();
}

void TVSSCalcSGDB::CreateIndicatorValues() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // At least n + 2 bars are needed: a period of 10 gives nothing for 11 bars.
  if (!m_TR || m_nPeriod < 1 || m_nPeriod + 1 >= s) {
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  // Clears old levels to 0; the first n bars have no full window before them and keep that 0.
  for (auto& line : Lines()) line.assign(static_cast<std::size_t>(s), 0);
  CalcFrom(m_nPeriod, true);
  NotificaProgress(100);
}

std::int32_t TVSSCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (!m_TR || m_nPeriod < 1 || m_nPeriod + 1 >= s) {
    for (auto& line : Lines()) line.clear();
    if (nStart == 0) NotificaProgress(100);
    return -1;
  }
  if (Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  // A bar's level depends on itself and the n bars before it, so levels before nStart still hold.
  // The lower bound n keeps the window from starting before bar 0.
  return CalcFrom(std::max(nStart, m_nPeriod), false);
}

}  // namespace velmar
