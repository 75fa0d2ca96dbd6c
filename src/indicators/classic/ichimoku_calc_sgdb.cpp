/*
 * Computes five lines, each stored without displacement and aligned so that its last entry belongs
 * to the last bar. Three are midpoints of the highest high and lowest low over a window, one holds
 * closes and one is the mean of the first two midpoints, which therefore must be computed before
 * it. Full calculations and updates share the same helpers and differ in the entry they start
 * from. The shift of lines forward or back in time is applied only when GetBasicItem reads them.
 */
#include "indicators/classic/ichimoku_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TIchimokuCloudCalcSGDB::TIchimokuCloudCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itIchimokuCloud, a_pdbData, std::move(lstParams), 5, 0, false) {}

void TIchimokuCloudCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Days1")) m_nDays = p->AsInteger();
  if (const ParamRec* p = FindParam("Days2")) m_nDays2 = p->AsInteger();
  if (const ParamRec* p = FindParam("Days5")) m_nDays5 = p->AsInteger();
}

// Value j covers valid bars j .. j + P - 1; the window's extremes come from monotonic queues, so a pass is linear
// whatever the period, and the cache keeps those of the last window.
void TIchimokuCloudCalcSGDB::Midpoints(std::size_t nLine, std::int32_t P, std::int32_t j0, TExtremes& Cache,
                                       TLineChanges& Changes) {
  TCustomCalcSGDB& serie = *m_pdbData;
  const std::int32_t v = serie.GetValidSize();
  const std::int32_t nFirst = serie.GetSize() - v;
  std::vector<double>& line = Lines()[nLine];
  Cache = {};
  if (P > v) return line.clear();
  line.resize(static_cast<std::size_t>(v - P + 1));
  // The start may be negative, when the bar lies before the first full window, or past the end,
  // when nothing is left to do.
  j0 = std::clamp(j0, 0, static_cast<std::int32_t>(line.size()));
  if (j0 == std::ssize(line)) return;
  // Entry j0 needs the bars from valid bar j0 on. With P = 9 and 20 valid bars there are 12
  // entries; renewing the last, 11, reads bars 11 to 19.
  const std::vector<TBarOHLC> bars = ReadPrices(serie, nFirst + j0, serie.GetSize());
  TWindowExtreme highest(true);
  TWindowExtreme lowest(false);
  for (std::int32_t k = 0; k < std::ssize(bars); ++k) {
    highest.Push(bars[k].dHigh, k);
    lowest.Push(bars[k].dLow, k);
    // The first P - 1 bars only fill the queues; the window is complete at k = P - 1, which writes
    // entry j0.
    if (k < P - 1) continue;
    highest.ExpireBefore(k - P + 1);
    lowest.ExpireBefore(k - P + 1);
    Cache = {highest.Value(), lowest.Value()};
    Changes.Write(nLine, j0 + k - P + 1, (Cache.dMax + Cache.dMin) / 2);
  }
}

// The closes of the last v - Days2 + 1 bars.
void TIchimokuCloudCalcSGDB::Lagging(std::int32_t j0, TLineChanges& Changes) {
  TCustomCalcSGDB& serie = *m_pdbData;
  const std::int32_t v = serie.GetValidSize();
  std::vector<double>& line = Lines()[2];
  if (v < m_nDays2) return line.clear();
  line.resize(static_cast<std::size_t>(v - m_nDays2 + 1));
  j0 = std::max(j0, 0);
  // The line ends at the last bar, so counting back by its length gives the bar of entry 0.
  const std::int32_t nBar = serie.GetSize() - std::ssize(line) + j0;
  const std::vector<double> closes = ReadValues(serie, bar::Close, nBar, serie.GetSize());
  for (std::size_t k = 0; k < closes.size(); ++k) Changes.Write(2, j0 + static_cast<std::int32_t>(k), closes[k]);
}

void TIchimokuCloudCalcSGDB::LeadingSpan(std::int32_t j0, TLineChanges& Changes) {
  const std::vector<double>& conversion = Lines()[0];
  const std::vector<double>& base = Lines()[1];
  std::vector<double>& span = Lines()[3];
  // Both lines being filled means that there are at least n valid bars, so the size below is 1 or
  // more.
  if (conversion.empty() || base.empty()) return span.clear();
  const std::int32_t n = std::max(m_nDays, m_nDays2);
  span.resize(static_cast<std::size_t>(m_pdbData->GetValidSize() - n + 1));
  for (std::int32_t j = std::max(j0, 0); j < std::ssize(span); ++j) {
    // Both indexes name the same bar, j + n - 1. With windows of 9 and 26, entry 0 takes
    // conversion 17 and base 0, both of valid bar 25.
    Changes.Write(3, j, (conversion[j + n - m_nDays] + base[j + n - m_nDays2]) / 2);
  }
}

// Value j of a line of window P belongs to valid bar j + P - 1.
void TIchimokuCloudCalcSGDB::Compute(std::int32_t nBar, TLineChanges& Changes) {
  // A changed bar touches only windows that end at it or later, so each line starts at the entry
  // whose window ends at nBar.
  Midpoints(0, m_nDays, nBar - m_nDays + 1, m_Cache1, Changes);
  Midpoints(1, m_nDays2, nBar - m_nDays2 + 1, m_Cache2, Changes);
  Lagging(nBar - m_nDays2 + 1, Changes);
  LeadingSpan(nBar - std::max(m_nDays, m_nDays2) + 1, Changes);
  Midpoints(4, m_nDays5, nBar - m_nDays5 + 1, m_Cache5, Changes);
}

void TIchimokuCloudCalcSGDB::CreateIndicatorValues() {
  PriceSerieOf(m_pdbData);
  for (auto& line : Lines()) line.clear();
  // A window below 1 has no bars; the lines stay empty and the progress still reaches 100.
  if (std::min({m_nDays, m_nDays2, m_nDays5}) < 1) return NotificaProgress(100);
  TLineChanges changes(Lines());
  Midpoints(0, m_nDays, 0, m_Cache1, changes);
  NotificaProgress(20);
  Midpoints(1, m_nDays2, 0, m_Cache2, changes);
  NotificaProgress(40);
  Lagging(0, changes);
  NotificaProgress(60);
  LeadingSpan(0, changes);
  NotificaProgress(80);
  Midpoints(4, m_nDays5, 0, m_Cache5, changes);
  NotificaProgress(100);
}

std::int32_t TIchimokuCloudCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  // Counted from the first valid bar, as the entries are. A change at that bar or before it
  // reaches the whole history and leads to a full run.
  const std::int32_t nBar = nStart - (serie.GetSize() - serie.GetValidSize());
  if (nBar <= 0 || Lines()[0].empty() || std::min({m_nDays, m_nDays2, m_nDays5}) < 1) {
    CreateIndicatorValues();
    return 0;
  }
  TLineChanges changes(Lines());
  Compute(nBar, changes);
  return changes.Result();
}

bool TIchimokuCloudCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie || nPos < 0 || nPos >= serie->GetSize()) return false;
  const TDoubleListArray& lines = GetCurrentValues();
  std::size_t nLine = 0;
  std::int32_t nBar = nPos;
  switch (nItemIndex) {
    case 1: nLine = 1; break;
    // With m_nDays2 = 26, bar 100 shows the close of bar 125; the last 25 bars have none and give
    // false.
    case 2: nLine = 2, nBar = nPos + m_nDays2 - 1; break;
    // Spans are shown m_nDays2 bars after the bar they were computed at: with 26, bar 100 shows
    // that of bar 74.
    case 3: nLine = 3, nBar = nPos - m_nDays2; break;
    case 4: nLine = 4, nBar = nPos - m_nDays2; break;
    default: break;
  }
  const std::vector<double>& line = lines[nLine];
  // Aligns the ends: with 100 bars and 92 entries, bar 99 is entry 91 and bar 7 falls at -1,
  // before the line begins.
  const std::int64_t j = std::ssize(line) - serie->GetSize() + nBar;
  // A stored -1 is also read as no value.
  if (j < 0 || j >= std::ssize(line) || line[j] == -1) return false;
  dValue = line[j];
  return true;
}

}  // namespace velmar
