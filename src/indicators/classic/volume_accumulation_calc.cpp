/*
 * Builds volume-weighted lines by walking the cursor of the price series and reading each bar
 * where the cursor stands. The running totals share one loop in their base class, which moves the
 * cursor and lets the derived class say what the bar adds. The average keeps rolling sums in the
 * full calculation but sums each window afresh on a tick, and both divide through the same helper.
 * A tick calculation that cannot go on from the stored line runs the full one and returns 0.
 */
#include "indicators/classic/volume_accumulation_calc.h"

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

// The running totals.

TRunningTotalCalc::TRunningTotalCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                     ParamArray lstParams)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TRunningTotalCalc::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t s = serie.GetSize();
  std::vector<double>& line = Lines()[0];
  if (s < MinimumBars()) {
    line.clear();
    return NotificaProgress(100);
  }
  line.resize(static_cast<std::size_t>(s));
  TPercentProgress progress(this);
  serie.PriorAll();
  for (std::int32_t k = 0; k < s; ++k) {
    if (k > 0) serie.Next();
    line[k] = (k > 0 ? line[k - 1] : 0) + Contribution(k);
    progress.Report(k, s);
  }
  NotificaProgress(100);
}

// An empty line, or a start beyond it, has no value before the start to go on from.
std::int32_t TRunningTotalCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t s = serie.GetSize();
  std::vector<double>& line = Lines()[0];
  if (nStart <= 0 || s < MinimumBars() || line.empty() || nStart > std::ssize(line)) {
    CreateIndicatorValues();
    return 0;
  }
  line.resize(static_cast<std::size_t>(s));
  TLineChanges changes(Lines());
  serie.GoToIndex(nStart);
  // Each total is built on the one before, so a changed bar shifts the later totals too and the
  // loop runs to the last bar. With 10 values stored, a start at bar 10 goes on from entry 9.
  for (std::int32_t k = nStart; k < s; ++k) {
    if (k > nStart) serie.Next();
    changes.Write(0, k, line[k - 1] + Contribution(k));
  }
  return changes.Result();
}

TAcDistCalcSGDB::TAcDistCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TRunningTotalCalc(nID, IndicatorType::itAcDist, a_pdbData, std::move(lstParams)) {}

void TAcDistCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("bVolume")) m_bVolume = p->AsBoolean();
}

double TAcDistCalcSGDB::Contribution(std::int32_t) {
  const double H = m_pdbData->GetValueByType(bar::High);
  const double L = m_pdbData->GetValueByType(bar::Low);
  const double C = m_pdbData->GetValueByType(bar::Close);
  if (H == L) return 0;
  const double w = m_bVolume ? m_pdbData->GetValueByType(bar::Volume) : m_pdbData->GetValueByType(bar::Quantity) / 1000;
  // A close at the high adds the whole weight, one at the low takes it away and one in the middle
  // adds 0. With a high of 12, a low of 10 and a close of 11.5 the factor is (1.5 - 0.5) / 2 =
  // 0.5.
  return ((C - L) - (H - C)) / (H - L) * w;
}

TPriceVolumeTrendCalc::TPriceVolumeTrendCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TRunningTotalCalc(nID, IndicatorType::itPriceVolumeTrend, a_pdbData, std::move(lstParams)) {}

double TPriceVolumeTrendCalc::Contribution(std::int32_t k) {
  if (k == 0) return 0;
  const double before = BarValueAt(*m_pdbData, k - 1, bar::Close);
  if (before == 0) return 0;
  // The close and the volume come from the cursor, so BarValueAt must leave it on bar k. A close
  // going from 50 to 51 on a volume of 1000 adds 0.02 * 1000 = 20.
  return (m_pdbData->GetValueByType(bar::Close) - before) / before * m_pdbData->GetValueByType(bar::Volume);
}

// The volume-weighted average. Value i belongs to bar i + n - 1.

namespace {

double WindowAverage(double dWeighted, double dVolume, std::int32_t nWithVolume) {
  return nWithVolume == 0 || dVolume == 0 ? 0 : dWeighted / dVolume;
}

}  // namespace

TVWMACalc::TVWMACalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itVWMA, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TVWMACalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("vType")) m_vtType = static_cast<TSerieValueType>(p->Value);
}

double TVWMACalc::Price() {
  return m_pdbData->GetValueByType(IsOneOf(m_vtType, bar::Open, bar::High, bar::Low) ? m_vtType : bar::Close);
}

void TVWMACalc::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = serie.GetSize();
  std::vector<double>& line = Lines()[0];
  // The period must be smaller than the number of bars: at 20, a series of 20 bars gives no line
  // and one of 21 gives two values.
  if (n < 1 || n >= s) {
    line.clear();
    return NotificaProgress(100);
  }
  line.resize(static_cast<std::size_t>(s));
  m_arAux.resize(static_cast<std::size_t>(s));
  std::vector<double> products(static_cast<std::size_t>(s));
  serie.PriorAll();
  for (std::int32_t k = 0; k < s; ++k) {
    if (k > 0) serie.Next();
    m_arAux[k] = serie.GetValueByType(bar::Volume);
    products[k] = Price() * m_arAux[k];
  }
  // The rolling sums keep a rounding residue once the bars with volume have left the window, so the window counts
  // them: without any it shows 0, as the tick's own sum does, and starts its sums again from nothing.
  double dWeighted = 0;
  double dVolume = 0;
  std::int32_t nWithVolume = 0;
  TPercentProgress progress(this);
  for (std::int32_t k = 0; k < s; ++k) {
    dWeighted += products[k];
    dVolume += m_arAux[k];
    if (m_arAux[k] != 0) ++nWithVolume;
    // With a period of 3, bar 3 pushes bar 0 out of the window, and the average of bars 1 to 3
    // goes to entry 1.
    if (k >= n) {
      dWeighted -= products[k - n];
      dVolume -= m_arAux[k - n];
      if (m_arAux[k - n] != 0) --nWithVolume;
    }
    if (nWithVolume == 0) dWeighted = dVolume = 0;
    if (k >= n - 1) line[k - n + 1] = WindowAverage(dWeighted, dVolume, nWithVolume);
    progress.Report(k, s);
  }
  line.resize(static_cast<std::size_t>(s - n + 1));
  m_arAux.clear();
  NotificaProgress(100);
}

std::int32_t TVWMACalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // Bar t has entry t - n + 1, so a start before bar n - 1 has none: a period of 5 and a start of
  // 3 would give -1.
  if (n < 1 || n >= s || Lines()[0].empty() || nStart < n - 1) {
    CreateIndicatorValues();
    return 0;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  Lines()[0].resize(static_cast<std::size_t>(s - n + 1));
  TLineChanges changes(Lines());
  for (std::int32_t t = nStart; t < s; ++t) {
    serie.GoToIndex(t);
    double dWeighted = 0;
    double dVolume = 0;
    std::int32_t nWithVolume = 0;
    // The window is read backwards from bar t and summed from 0, so no rounding carries over from
    // one tick to the next, at the cost of n bars read for each value.
    for (std::int32_t k = 0; k < n; ++k) {
      if (k > 0) serie.Prior();
      const double volume = serie.GetValueByType(bar::Volume);
      dWeighted += Price() * volume;
      dVolume += volume;
      if (volume != 0) ++nWithVolume;
    }
    changes.Write(0, t - n + 1, WindowAverage(dWeighted, dVolume, nWithVolume));
  }
  return changes.Result();
}

}  // namespace velmar
