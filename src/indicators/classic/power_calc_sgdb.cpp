/*
 * Derives three indicators bar by bar from other calculators of the same asset. Each LoadParams
 * requests the sub-calculators it needs, so it has to run before a calculation; while one is
 * missing, the lines are cleared. A start of 0 or an empty line leads to a full calculation, and
 * later starts rewrite the tail. The loops save the price series' cursor before they read
 * sub-calculators and put it back afterwards, because that cursor is shared.
 */
#include "indicators/classic/power_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/calc_support.h"
#include "indicators/classic/classic_bars.h"

namespace velmar {

using enum IndicatorType;

namespace {

// The kind travels as its ordinal, the same integer form that the price oscillator's LoadParams
// casts back to RuvAverageType.
ParamArray AverageParams(std::int32_t nDays, RuvAverageType Kind) {
  return {ParamRec{.Name = "nDays", .ParamType = TLanguageDataType::dtInteger, .Value = nDays},
          ParamRec{.Name = "kaType", .ParamType = TLanguageDataType::dtInteger, .Value = Ord(Kind)}};
}

}  // namespace

// ADX.

TAdxCalcSGDB::TAdxCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothCalcIndicator(nID, 2, 1, std::move(lstParams), a_pdbData, itADX) {}

// The base call comes first because m_nPeriod is handed on to the directional indicator.
void TAdxCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  bool bMirto = false;
  if (const ParamRec* p = FindParam("bMirto")) bMirto = p->AsBoolean();
  // This follows the base call so that bMirto wins over whatever smoothing kind is in m_kaType by
  // then.
  if (bMirto) m_kaType = RuvAverageType::kaExponential;
  m_DI = RequestSubCalculator(
      itDI, {ParamRec{.Name = "nPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = m_nPeriod},
             ParamRec{.Name = "bMirto", .ParamType = TLanguageDataType::dtBoolean, .Value = bMirto ? 1 : 0}});
}

// Both outputs are zeroed first, so a caller reads 0 even when no directional indicator was
// obtained.
bool TAdxCalcSGDB::GetDIDoubleValue(double& dPlus, double& dMinus) {
  dPlus = dMinus = 0;
  return m_DI && m_DI->GetDoubleValue(this, dPlus, dMinus);
}

// A bar without directional values, or with both 0, has a DX of 0.
std::vector<double> TAdxCalcSGDB::RawValues(std::int32_t nFromBar) {
  std::vector<double> raw;
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  for (std::int32_t b = nFromBar; b < m_pdbData->GetSize(); ++b) {
    double plus = 0;
    double minus = 0;
    const bool bValid = CalculatorValuesAt(*m_pdbData, *m_DI, b, plus, minus);
    // With +DI 30 and -DI 10 the DX is |20 / 40| * 100 = 50. The test of the sum prevents a
    // division by zero.
    raw.push_back(bValid && plus + minus != 0 ? std::abs((plus - minus) / (plus + minus)) * 100 : 0);
  }
  m_pdbData->GoToIndex(nBack);
  return raw;
}

void TAdxCalcSGDB::CreateIndicatorValues() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  std::vector<double>& line = Lines()[0];
  // With period 14 and smoothing 14 the series needs at least 29 bars. A smoothing period below 1
  // counts as 1 here.
  if (!m_DI || m_nPeriod < 1 || m_nPeriod + std::max(m_nSmoothPeriod, 1) >= s) {
    line.clear();
    RawLine().clear();
    return NotificaProgress(100);
  }
  line = RawValues(m_nPeriod);
  TSmoothCalcIndicator::CreateIndicatorValues();
  NotificaProgress(100);
}

// The DX of the changed bars, smoothed as the full calculation smooths, whatever the kind.
std::int32_t TAdxCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // Raw entry k belongs to bar k + m_nPeriod, which is the bar before nStart. With nStart 100 and
  // period 14, k is 85 and the recalculation begins at bar 99.
  const std::int32_t k = nStart - 1 - m_nPeriod;
  std::vector<double>& raw = RawLine();
  // A k beyond the end of the raw line would leave a gap of uncalculated entries, so that case is
  // calculated in full; k equal to the size just appends.
  if (!m_DI || m_nPeriod < 1 || m_nPeriod + std::max(m_nSmoothPeriod, 1) >= s || Lines()[0].empty() || k < 0 ||
      k > std::ssize(raw)) {
    CreateIndicatorValues();
    return 0;
  }
  const std::vector<double> tail = RawValues(k + m_nPeriod);
  raw.resize(static_cast<std::size_t>(k) + tail.size());
  std::copy(tail.begin(), tail.end(), raw.begin() + k);
  return SmoothRawFrom(k);
}

// Bull and bear power.

TBullPowerCalcSGDB::TBullPowerCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothCalcIndicator(nID, 1, 2, std::move(lstParams), a_pdbData, itBullPower) {
  m_nPeriod = 13;
}

void TBullPowerCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  // The constructor sets the bull type; this parameter can turn the same class into bear power,
  // which the calculation reads through IndType().
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
  m_Average = RequestSubCalculator(itAverage, AverageParams(m_nPeriod, RuvAverageType::kaExponential));
}

// Serves full and partial calculation alike. The result is the first index rewritten, or -1 when a
// partial call calculates nothing.
std::int32_t TBullPowerCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  TDoubleListArray& lines = Lines();
  if (!m_Average || m_nPeriod < 1 || m_nSmoothPeriod + m_nPeriod >= s) {
    for (auto& line : lines) line.clear();
    if (nStart == 0) NotificaProgress(100);
    return nStart == 0 ? 0 : -1;
  }
  if (nStart >= s) return -1;
  const bool bFull = nStart == 0 || lines[0].empty();
  const std::int32_t nFrom = bFull ? 0 : nStart;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(s), 0);
  const bool bBull = IndType() == itBullPower;
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, nFrom, s);
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  const std::int32_t n = m_nSmoothPeriod;
  TRunningAverage average(lines[1], n, m_kaType);
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFrom; i < s; ++i) {
    double value = 0;
    const TBarOHLC& bar = bars[static_cast<std::size_t>(i - nFrom)];
    // With an average of 100, a high of 105 gives a bull power of 5 and a low of 98 a bear power
    // of -2. A bar without an average gets 0.
    const double raw = CalculatorValueAt(*m_pdbData, *m_Average, i, value) ? (bBull ? bar.dHigh : bar.dLow) - value : 0;
    // The raw value must be stored before average.At runs, since the average works on this line
    // and bar i is part of its window.
    lines[1][i] = raw;
    // Bar 0 has no smoothed predecessor, and a smoothing period under 2 leaves nothing to smooth,
    // so both take the raw power.
    lines[0][i] = i == 0 || n < 2 ? raw : average.At(i, lines[0][i - 1]);
    progress.Report(i, s);
  }
  m_pdbData->GoToIndex(nBack);
  if (bFull) NotificaProgress(100);
  return bFull ? 0 : nFrom;
}

// Price oscillator.

TPriceOscCalcSGDB::TPriceOscCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itPriceOsc, a_pdbData, std::move(lstParams), 1, 1, false) {}

void TPriceOscCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period1")) m_nPeriod1 = p->AsInteger();
  if (const ParamRec* p = FindParam("Period2")) m_nPeriod2 = p->AsInteger();
  if (const ParamRec* p = FindParam("kaType1")) m_kaType1 = static_cast<RuvAverageType>(p->AsInteger());
  if (const ParamRec* p = FindParam("kaType2")) m_kaType2 = static_cast<RuvAverageType>(p->AsInteger());
  // Requested after all four parameters are read; a parameter that is absent keeps its default
  // from the class.
  m_Average1 = RequestSubCalculator(itAverage, AverageParams(m_nPeriod1, m_kaType1));
  m_Average2 = RequestSubCalculator(itAverage, AverageParams(m_nPeriod2, m_kaType2));
}

// An average of 0 gives 0.
std::int32_t TPriceOscCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  std::vector<double>& line = Lines()[0];
  if (!m_Average1 || !m_Average2 || std::max(m_nPeriod1, m_nPeriod2) >= s) {
    line.clear();
    if (nStart == 0) NotificaProgress(100);
    return nStart == 0 ? 0 : -1;
  }
  const bool bFull = nStart == 0 || line.empty();
  // A start past the end is cut to s, so the loop does nothing.
  const std::int32_t nFrom = bFull ? 0 : std::min(nStart, s);
  line.resize(static_cast<std::size_t>(s), 0);
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFrom; i < s; ++i) {
    double a1 = 0;
    double a2 = 0;
    const bool bBoth =
        CalculatorValueAt(*m_pdbData, *m_Average1, i, a1) && CalculatorValueAt(*m_pdbData, *m_Average2, i, a2);
    // Averages of 102 and 100 give 2, that is 2 percent. If either average has no value at the
    // bar, the entry is 0.
    line[static_cast<std::size_t>(i)] = bBoth && a2 != 0 ? (a1 - a2) * 100 / a2 : 0;
    progress.Report(i, s);
  }
  m_pdbData->GoToIndex(nBack);
  if (bFull) NotificaProgress(100);
  return bFull ? 0 : nFrom;
}

}  // namespace velmar
