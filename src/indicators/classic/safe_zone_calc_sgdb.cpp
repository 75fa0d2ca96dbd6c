/*
 * Derives a raw stop per bar from the average depth of recent penetrations and publishes the
 * tightest of three neighbouring stops. One class serves both directions, with m_bUp choosing the
 * bar edge, the sign of the band and the meaning of tightest. Full runs and updates size the two
 * lists and share Pass, which rebuilds its window sums at the start index and therefore needs no
 * saved sums, only the earlier stops in m_arStop.
 */
#include "indicators/classic/safe_zone_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TSafeZoneCalc::TSafeZoneCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             bool bUp)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), 1, 0, false), m_bUp(bUp) {}

TSafeZoneUpCalcSGDB::TSafeZoneUpCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSafeZoneCalc(nID, IndicatorType::itSafeZoneUp, a_pdbData, std::move(lstParams), true) {}

TSafeZoneDownCalcSGDB::TSafeZoneDownCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSafeZoneCalc(nID, IndicatorType::itSafeZoneDown, a_pdbData, std::move(lstParams), false) {}

void TSafeZoneCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Mult")) m_dMult = p->AsDouble();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("Offset")) SetOffSet(p->AsInteger());
}

// Valid bars are counted from the first valid one: with 100 bars of which 90 are valid, valid bar
// 0 is series bar 10.
double TSafeZoneCalc::Edge(std::int32_t nValidBar) {
  TCustomCalcSGDB& serie = *m_pdbData;
  return BarValueAt(serie, serie.GetSize() - serie.GetValidSize() + nValidBar, m_bUp ? bar::Low : bar::High);
}

// Needs k >= 1, since it reads the bar before.
double TSafeZoneCalc::Penetration(std::int32_t k) {
  const double now = Edge(k);
  const double before = Edge(k - 1);
  if (m_bUp) return now < before ? before - now : 0;
  return now > before ? now - before : 0;
}

// Stop i stands at bar t = n + i with the penetrations of bars t - n + 1 .. t; line value i - 2 is the tightest of
// stops i - 2, i - 1 and i, and stands at bar t + 1.
std::int32_t TSafeZoneCalc::Pass(std::int32_t s, bool bFull) {
  const std::int32_t n = m_nPeriod;
  std::vector<double>& line = Lines()[0];
  const auto nStops = static_cast<std::int32_t>(m_arStop.size());
  double S = 0;
  std::int32_t c = 0;
  // Seeds the sum and the count with the n bars that end at the bar of stop s.
  for (std::int32_t k = s + 1; k <= s + n; ++k) {
    const double p = Penetration(k);
    S += p;
    c += p > 0 ? 1 : 0;
  }
  TLineChanges changes(Lines());
  TPercentProgress progress(bFull ? this : nullptr);
  for (std::int32_t i = s; i < nStops; ++i) {
    if (i > s) {
      const double pIn = Penetration(n + i);
      const double pOut = Penetration(i);
      S += pIn - pOut;
      c += (pIn > 0 ? 1 : 0) - (pOut > 0 ? 1 : 0);
    }
    const double edge = Edge(n + i);
    // The mean runs over penetrating bars only: depths 0, 2, 0, 4 give S = 6, c = 2 and, with a
    // multiplier of 2, a band of 6. The integer count makes the test exact, where S can keep a
    // rounding residue.
    const double band = c != 0 ? m_dMult * S / c : 0;
    m_arStop[i] = m_bUp ? edge - band : edge + band;
    if (i >= 2) {
      // With a braced list std::minmax returns values, not references, so the results outlive the
      // temporary list.
      const auto [lowest, highest] = std::minmax({m_arStop[i - 2], m_arStop[i - 1], m_arStop[i]});
      changes.Write(0, i - 2, m_bUp ? highest : lowest);
    }
    progress.Report(i, std::ssize(line));
  }
  return changes.First(0);
}

void TSafeZoneCalc::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  if (TooFewBars(v)) {
    Lines()[0].clear();
    m_arStop.clear();
    return NotificaProgress(100);
  }
  // The last valid bar gets no stop, since a stop is shown from the next bar on. With v = 10 and n
  // = 3 there are 6 stops at bars 3 to 8 and 4 line values at bars 6 to 9.
  m_arStop.resize(static_cast<std::size_t>(v - m_nPeriod - 1));
  Lines()[0].resize(static_cast<std::size_t>(v - m_nPeriod - 3));
  Pass(0, true);
  NotificaProgress(100);
}

std::int32_t TSafeZoneCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  if (TooFewBars(v) || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  m_arStop.resize(static_cast<std::size_t>(v - m_nPeriod - 1));
  Lines()[0].resize(static_cast<std::size_t>(v - m_nPeriod - 3));
  // One stop before the stop of the first changed bar.
  const std::int32_t s = std::max(nStart + v - serie.GetSize() - m_nPeriod - 1, 0);
  return Pass(std::min(s, static_cast<std::int32_t>(m_arStop.size())), false);
}

}  // namespace velmar
