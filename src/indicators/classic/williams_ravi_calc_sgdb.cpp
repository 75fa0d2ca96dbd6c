/*
 * Computes two oscillator lines, each with a full pass over the base series and a real-time update
 * that rewrites values from a changed bar to the end. The full pass defines the line's length and
 * alignment. The update relies on both and falls back to the full pass when a window would reach
 * before the first usable bar or no line exists yet. Both move the shared cursor of the base
 * series, so each loop positions it before reading.
 */
#include "indicators/classic/williams_ravi_calc_sgdb.h"

#include <cmath>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {
namespace {

// -100 at the window's low, 0 at its high; a window without range gives +100.
double PercentR(double dHighest, double dLowest, double dClose) {
  // High 12, low 10 and close 11.5 give -100 * 0.5 / 2 = -25. The equality test also keeps the
  // division away from a zero range.
  return dHighest == dLowest ? 100 : -100 * (dHighest - dClose) / (dHighest - dLowest);
}

// Zero when the slow average is: there is no distance to measure against it.
double Ravi(double dFast, double dSlow) { return dSlow == 0 ? 0 : std::abs(dFast - dSlow) * 100 / dSlow; }

}  // namespace

// Williams %R. Value i belongs to valid bar i + n - 1.

TWilliamsRCalcSGDB::TWilliamsRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itWilliamsR, a_pdbData, std::move(lstParams), 1, 0, false) {
  SetCalcMaxMin(false);
}

// A parameter that is absent leaves the period as it was; the initial 0 makes both calculations
// clear the line.
void TWilliamsRCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
}

void TWilliamsRCalcSGDB::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t n = m_nPeriod;
  const std::int32_t v = serie.GetValidSize();
  std::vector<double>& line = Lines()[0];
  // A period equal to the number of valid bars gives no line either: with n = 14 the first values
  // appear at 15 valid bars, two at once.
  if (n < 1 || n >= v) {
    line.clear();
    return NotificaProgress(100);
  }
  line.resize(static_cast<std::size_t>(v - n + 1));
  TWindowExtreme highest(true);
  TWindowExtreme lowest(false);
  TPercentProgress progress(this);
  serie.GoToIndex(serie.GetSize() - v);
  for (std::int32_t t = 0; t < v; ++t) {
    if (t > 0) serie.Next();
    highest.Push(serie.GetValueByType(bar::High), t);
    lowest.Push(serie.GetValueByType(bar::Low), t);
    if (t < n - 1) continue;
    // The window of bar t is t - n + 1 to t. With n = 3 and t = 5, bars before 3 expire and the
    // value goes to entry 3.
    highest.ExpireBefore(t - n + 1);
    lowest.ExpireBefore(t - n + 1);
    line[t - n + 1] = PercentR(highest.Value(), lowest.Value(), serie.GetValueByType(bar::Close));
    progress.Report(t, v);
  }
  NotificaProgress(100);
}

// Rescans the n bars of each window instead of keeping extremes between calls. It runs to the last
// bar because a changed high or low also enters the windows of the following n - 1 bars.
std::int32_t TWilliamsRCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t n = m_nPeriod;
  const std::int32_t v = serie.GetValidSize();
  const std::int32_t nFirstBar = serie.GetSize() - v;
  const std::int32_t t0 = nStart - nFirstBar;
  // With n = 14 and the first valid bar at 10, nStart = 22 gives t0 = 12 and entry -1, so the full
  // pass takes over.
  if (n < 1 || n + 1 >= v || t0 - n + 1 < 0 || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  Lines()[0].resize(static_cast<std::size_t>(v - n + 1));
  TLineChanges changes(Lines());
  for (std::int32_t t = t0; t < v; ++t) {
    // The inner loop leaves the cursor n - 1 bars back, so each bar is sought by index.
    serie.GoToIndex(nFirstBar + t);
    const double close = serie.GetValueByType(bar::Close);
    double hh = serie.GetValueByType(bar::High);
    double ll = serie.GetValueByType(bar::Low);
    for (std::int32_t k = 1; k < n; ++k) {
      serie.Prior();
      hh = std::max(hh, serie.GetValueByType(bar::High));
      ll = std::min(ll, serie.GetValueByType(bar::Low));
    }
    changes.Write(0, t - n + 1, PercentR(hh, ll, close));
  }
  return changes.Result();
}

// RAVI. Value i belongs to the source value i + s - 1.

TRaviCalcSGDB::TRaviCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itRavi, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TRaviCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nFast")) m_nFastPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nSlow")) m_nSlowPeriod = p->AsInteger();
}

void TRaviCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                              std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

bool TRaviCalcSGDB::Computes(std::int32_t nSize) const {
  // Periods 7 and 65 need at least 66 bars. A size of 0 is refused whatever the periods are, which
  // also covers a missing base.
  return m_nFastPeriod >= 1 && m_nFastPeriod < m_nSlowPeriod && m_nSlowPeriod < nSize;
}

void TRaviCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  line.clear();
  m_nLead = 0;
  if (!m_pdbData || !Computes(nSize)) return NotificaProgress(100);
  m_pdbData->PriorAll();
  for (std::int32_t t = 0; t < nSize; ++t) {
    if (t > 0) m_pdbData->Next();
    double x = 0;
    if (m_pdbData->GetValue(this, x)) {
      line.push_back(x);
    } else if (line.empty()) {
      // Counts bars only until the first value; the real-time update subtracts this count to turn
      // a bar into a line index.
      ++m_nLead;
    }
  }
  if (std::ssize(line) < m_nSlowPeriod) {
    line.clear();
    return NotificaProgress(100);
  }
  std::vector<double> fast = line;
  TAverageCalcSGDB::CalcAverageList(line, m_nSlowPeriod, RuvAverageType::kaArithmetic, nullptr);
  TAverageCalcSGDB::CalcAverageList(fast, m_nFastPeriod, RuvAverageType::kaArithmetic, nullptr);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Both entries must end at the same source value. With periods 7 and 65, line[0] ends at value
    // 64, and so does fast[58].
    line[i] = Ravi(fast[i + static_cast<std::size_t>(m_nSlowPeriod - m_nFastPeriod)], line[i]);
  }
  NotificaProgress(100);
}

std::int32_t TRaviCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t f = m_nFastPeriod;
  const std::int32_t s = m_nSlowPeriod;
  if (!Computes(nSize) || nStart - m_nLead < s || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  // 100 bars, 3 of them leading without a value, and a slow period of 65 leave 33 entries.
  Lines()[0].resize(static_cast<std::size_t>(nSize - m_nLead - s + 1));
  TLineChanges changes(Lines());
  for (std::int32_t t = nStart; t < nSize; ++t) {
    m_pdbData->GoToIndex(t);
    double dFast = 0;
    double dSlow = 0;
    for (std::int32_t k = 0; k < s; ++k) {
      if (k > 0) m_pdbData->Prior();
      double x = 0;
      // A gap after the leading ones breaks the count of the values: everything again.
      if (!m_pdbData->GetValue(this, x)) {
        CreateIndicatorValues();
        return 0;
      }
      dSlow += x;
      // The cursor walks backwards, so the first f values read are the newest ones and one walk
      // feeds both averages.
      if (k < f) dFast += x;
    }
    changes.Write(0, t - m_nLead - s + 1, Ravi(dFast / f, dSlow / s));
  }
  return changes.Result();
}

}  // namespace velmar
