#include "indicators/classic/smoothed_oscillator_calc_sgdb.h"

#include <algorithm>
#include <deque>

namespace velmar {

using enum IndicatorType;

// The shared steps.

TSmoothedOscillator::TSmoothedOscillator(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                         ParamArray lstParams, std::int32_t nPeriod)
    : TSmoothCalcIndicator(nID, 1, 1, std::move(lstParams), a_pdbData, a_itType) {
  // The starting period is 1 for momentum and rate of change, and -1 for the two oscillators whose
  // raw formula and lead use no period.
  m_nPeriod = nPeriod;
}

// A smoothing period below 2 gives the raw line, counted as the period 1.
bool TSmoothedOscillator::CanCalculate() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // The comparison is strict: momentum with period 14 and smoothing 1 has a warm-up of 15, so 15 +
  // 1 < s asks for at least 17 bars. The tests for negative values stop a negative period from
  // becoming a read position or a vector offset.
  return Lead() >= 0 && Warmup() >= 0 && Warmup() + std::max(m_nSmoothPeriod, 1) < s;
}

void TSmoothedOscillator::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  if (!CanCalculate() || (Lead() > 0 && m_nPeriod < 1 && Lead() == m_nPeriod)) {
    line.clear();
    RawLine().clear();
    return NotificaProgress(100);
  }
  line = RawValues(Lead());
  TSmoothCalcIndicator::CreateIndicatorValues();
  NotificaProgress(100);
}

// The bar before the changed one is computed again too: its raw value may read the changed bar's neighbour.
std::int32_t TSmoothedOscillator::CreateIndicatorValuesRT(std::int32_t nStart) {
  // Converts a bar to a raw index, one entry early. With a lead of 10 and a change at bar 100, k
  // is 89, which belongs to bar 99.
  const std::int32_t k = std::max(nStart - Lead() - 1, 0);
  std::vector<double>& raw = RawLine();
  // k may equal the size of the raw line, since the tail is then simply appended; a larger k would
  // leave a gap of entries never computed, so everything is calculated again.
  if (!CanCalculate() || raw.empty() || Lines()[0].empty() || k > std::ssize(raw)) {
    CreateIndicatorValues();
    return 0;
  }
  const std::vector<double> tail = RawValues(k + Lead());
  raw.resize(static_cast<std::size_t>(k) + tail.size());
  std::copy(tail.begin(), tail.end(), raw.begin() + k);
  return SmoothRawFrom(k);
}

// Momentum.

TMomentumCalcSGDB::TMomentumCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedOscillator(nID, itMomentum, a_pdbData, std::move(lstParams), 1) {}

void TMomentumCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  if (const ParamRec* p = FindParam("vType")) m_vtType = static_cast<TSerieValueType>(p->Value);
}

std::vector<double> TMomentumCalcSGDB::RawValues(std::int32_t nFrom) {
  const std::int32_t p = m_nPeriod;
  // Reading starts p bars early so that the first wanted bar has its partner: values[p] is bar
  // nFrom and values[0] is bar nFrom - p. A start below the lead would ask for bars before the
  // series.
  const std::vector<double> values = ReadValues(*m_pdbData, m_vtType, nFrom - p, m_pdbData->GetSize());
  std::vector<double> raw;
  for (std::size_t k = static_cast<std::size_t>(p); k < values.size(); ++k) raw.push_back(values[k] - values[k - p]);
  return raw;
}

// Rate of change.

TRocCalcSGDB::TRocCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedOscillator(nID, itROC, a_pdbData, std::move(lstParams), 1) {}

void TRocCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  if (const ParamRec* p = FindParam("vType")) m_vtType = static_cast<TSerieValueType>(p->Value);
}

std::vector<double> TRocCalcSGDB::RawValues(std::int32_t nFrom) {
  const std::int32_t p = m_nPeriod;
  // Kinds other than open, high and low are replaced by the close here, whereas momentum passes
  // its kind on as it is.
  const TSerieValueType kind = IsOneOf(m_vtType, bar::Open, bar::High, bar::Low) ? m_vtType : bar::Close;
  const std::vector<double> values = ReadValues(*m_pdbData, kind, nFrom - p, m_pdbData->GetSize());
  std::vector<double> raw;
  for (std::size_t k = static_cast<std::size_t>(p); k < values.size(); ++k) {
    const double before = values[k - p];
    // A rise from 50 to 55 gives 10. The zero test avoids a division that would put an infinity or
    // NaN into the smoothing.
    raw.push_back(before == 0 ? 0 : (values[k] - before) / before * 100);
  }
  return raw;
}

// Balance of power.

TBalancePowerCalcSGDB::TBalancePowerCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedOscillator(nID, itBalancePower, a_pdbData, std::move(lstParams), -1) {}

std::vector<double> TBalancePowerCalcSGDB::RawValues(std::int32_t nFrom) {
  std::vector<double> raw;
  for (const TBarOHLC& bar : ReadPrices(*m_pdbData, nFrom, m_pdbData->GetSize())) {
    // Open 10.5, high 12, low 10 and close 11.5 give 1 / 2 = 0.5. The sign is that of the bar's
    // body, and the result stays within -1 and 1 while open and close lie inside the range.
    raw.push_back(bar.dHigh == bar.dLow ? 0 : (bar.dClose - bar.dOpen) / (bar.dHigh - bar.dLow));
  }
  return raw;
}

// Force index.

TForceIndexCalcSGDB::TForceIndexCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedOscillator(nID, itForceIndex, a_pdbData, std::move(lstParams), -1) {}

void TForceIndexCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  if (const ParamRec* p = FindParam("Volume")) m_bVolume = p->AsBoolean();
}

std::vector<double> TForceIndexCalcSGDB::RawValues(std::int32_t nFrom) {
  // One extra bar is read in front, because the first wanted bar needs the close before it; the
  // loop therefore starts at 1.
  const auto values =
      ReadValues(*m_pdbData, {bar::Close, m_bVolume ? bar::Volume : bar::Quantity}, nFrom - 1, m_pdbData->GetSize());
  std::vector<double> raw;
  for (std::size_t k = 1; k < values[0].size(); ++k) {
    // Only the quantity is scaled: a close going from 10 to 10.5 on a quantity of 2000 gives 0.5 *
    // 2 = 1.
    const double weight = m_bVolume ? values[1][k] : values[1][k] / 1000;
    raw.push_back((values[0][k] - values[0][k - 1]) * weight);
  }
  return raw;
}

// Stochastics.

TFullStochasticCalcSGDB::TFullStochasticCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                                 ParamArray lstParams)
    : TSmoothCalcIndicator(nID, 0, 1, std::move(lstParams), a_pdbData, a_itType) {}

void TFullStochasticCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  // The parameter replaces the type given at construction, and RawK chooses its formula by that
  // type, so it has to be loaded before any calculation.
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
}

double TFullStochasticCalcSGDB::RawK(double dClose, double dHighest, double dLowest) const {
  // A window without range would divide by zero; both kinds of stochastic give 100 for it.
  if (dHighest == dLowest) return 100;
  if (IndType() == itMomentumStochastic) {
    // With a low of 10, a high of 20 and a close of 18 this gives 3 / 5 * 100 = 60, where the
    // ordinary formula gives 80. The scale runs from -100 to 100 instead of 0 to 100.
    return (dClose - (dHighest + dLowest) / 2) / ((dHighest - dLowest) / 2) * 100;
  }
  return (dClose - dLowest) / (dHighest - dLowest) * 100;
}

// Each bar enters a queue once and leaves it at most once, so the cost grows with the number of
// bars and not with bars times period. The queues hold positions in the bars read, not bar indexes
// of the series.
std::vector<double> TFullStochasticCalcSGDB::RawValues(std::int32_t nFromBar) {
  const std::int32_t p = m_nPeriod;
  const std::int32_t nFirst = nFromBar - p + 1;
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, nFirst, m_pdbData->GetSize());
  // Highs falling from the front, lows rising: the fronts are the window's extremes.
  std::deque<std::int32_t> highs;
  std::deque<std::int32_t> lows;
  std::vector<double> raw;
  for (std::int32_t k = 0; k < std::ssize(bars); ++k) {
    while (!highs.empty() && bars[static_cast<std::size_t>(highs.back())].dHigh <= bars[k].dHigh) highs.pop_back();
    while (!lows.empty() && bars[static_cast<std::size_t>(lows.back())].dLow >= bars[k].dLow) lows.pop_back();
    // Pushing k before the expired fronts are dropped keeps both queues filled: with p at least 1,
    // k itself never expires in its own step.
    highs.push_back(k);
    lows.push_back(k);
    while (highs.front() <= k - p) highs.pop_front();
    while (lows.front() <= k - p) lows.pop_front();
    // The first p - 1 bars only fill the window. For p = 3 and nFromBar = 10, reading starts at
    // bar 8 and the first value comes at k = 2, which is bar 10.
    if (k < p - 1) continue;
    raw.push_back(RawK(bars[k].dClose, bars[static_cast<std::size_t>(highs.front())].dHigh,
                       bars[static_cast<std::size_t>(lows.front())].dLow));
  }
  return raw;
}

bool TFullStochasticCalcSGDB::GetOriginalValue(double& Value) {
  Value = 0;
  const std::int32_t t = m_pdbData ? m_pdbData->GetActualIndex() : -1;
  // The cursor of a series without bars still gives an index, and no window ends there.
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (m_nPeriod < 1 || t < m_nPeriod - 1 || t >= s) {
    if (m_pdbData) m_pdbData->PriorN(m_nPeriod);
    return false;
  }
  // A single window is scanned directly, without the stored lines; sharing RawK keeps the result
  // on the same formula as the line.
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, t - m_nPeriod + 1, t + 1);
  double highest = bars.front().dHigh;
  double lowest = bars.front().dLow;
  for (const TBarOHLC& bar : bars) {
    highest = std::max(highest, bar.dHigh);
    lowest = std::min(lowest, bar.dLow);
  }
  Value = RawK(bars.back().dClose, highest, lowest);
  return true;
}

void TFullStochasticCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // More bars than the period are required: for a period of 14, 14 bars give no line, and 15 bars
  // give raw values for bars 13 and 14.
  if (m_nPeriod < 1 || m_nPeriod >= s) {
    line.clear();
    RawLine().clear();
    return NotificaProgress(100);
  }
  line = RawValues(m_nPeriod - 1);
  NotificaProgress(100);
  TSmoothCalcIndicator::CreateIndicatorValues();
}

// The windows that hold a changed bar are computed again, in one pass of the queues.
std::int32_t TFullStochasticCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t p = m_nPeriod;
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (p < 1 || p >= s) {
    Lines()[0].clear();
    RawLine().clear();
    return -1;
  }
  // The raw value of bar t stands at t - p + 1. Windows ending before nStart hold no changed bar,
  // so no earlier entry is needed: with p = 14 and nStart = 100, k is 87.
  const std::int32_t k = std::max(nStart - p + 1, 0);
  std::vector<double>& raw = RawLine();
  if (Lines()[0].empty() || k > std::ssize(raw) || k == 0) {
    CreateIndicatorValues();
    return 0;
  }
  // Here k + p - 1 equals nStart, because k = 0 has already gone to the full calculation.
  const std::vector<double> tail = RawValues(k + p - 1);
  raw.resize(static_cast<std::size_t>(k) + tail.size());
  std::copy(tail.begin(), tail.end(), raw.begin() + k);
  return SmoothRawFrom(k);
}

}  // namespace velmar
