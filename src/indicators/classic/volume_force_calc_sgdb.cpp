/*
 * Computes three oscillators that differ in what they keep between ticks. The Klinger one stores a
 * signed volume for each bar and rebuilds its averages and lines from the whole list on each
 * calculation, so a tick saves only the reading of old bars. The on-balance true range goes on
 * from its own stored sum, and the Chaikin one subtracts the values of two other calculators.
 * These last two obtain the calculators they read in LoadParams, so it must run before either can
 * fill its line.
 */
#include "indicators/classic/volume_force_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_bars.h"

namespace velmar {

using enum IndicatorType;

TKVOCalcSGDB::TKVOCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                           std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itKVOLine, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0, false) {
  SetDoubleValued(true);
}

void TKVOCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nFastPeriod")) m_nFastPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nSlowPeriod")) m_nSlowPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nTriggerPeriod")) m_nTriggerPeriod = std::max(p->AsInteger(), 1);
  if (m_nTriggerPeriod < 2) m_nTriggerPeriod = 1;
  if (const ParamRec* p = FindParam("igType")) m_igType = static_cast<IndicatorGraphic>(p->AsInteger());
  if (const ParamRec* p = FindParam("itType")) m_itType = static_cast<IndicatorType>(p->AsInteger());
  if (const ParamRec* p = FindParam("Volume")) m_bVolume = p->AsBoolean();
  if (const ParamRec* p = FindParam("AverageType")) m_kaType = static_cast<RuvAverageType>(p->AsInteger());
}

bool TKVOCalcSGDB::GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) {
  a_sValue = 0;
  if (Lines().empty() || Lines()[0].empty()) return false;
  // The two-line variant has two values for a bar and the caller takes one, so a Klinger sender
  // gets the oscillator or the histogram according to this calculator's m_igType. Other senders
  // get the base class's answer.
  if (m_itType == itKVOHistoAndLine && dynamic_cast<const TKVOCalcSGDB*>(Sender)) {
    double line = 0;
    double histogram = 0;
    const bool bValid = GetDoubleValue(Sender, line, histogram);
    a_sValue = m_igType != IndicatorGraphic::igLine ? histogram : line;
    return bValid;
  }
  return TCalcIndicatorData::GetValue(Sender, a_sValue);
}

// A fast average slower than the slow one has nothing to subtract.
bool TKVOCalcSGDB::CanCalculate() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (m_nFastPeriod < 1 || m_nSlowPeriod < 1 || m_nFastPeriod > m_nSlowPeriod) return false;
  // There is one force fewer than bars, and the periods must be smaller than that number. A slow
  // period of 34 needs at least 36 bars; with a histogram and a trigger period of 13 it needs 49.
  if (m_itType == itKVOLine) return m_nSlowPeriod < s - 1;
  if (IsOneOf(m_itType, itKVOHisto, itKVOHistoAndLine)) return m_nSlowPeriod + m_nTriggerPeriod < s - 1;
  return false;
}

void TKVOCalcSGDB::CalcForces(std::int32_t nFromBar) {
  const std::int32_t s = m_pdbData->GetSize();
  m_arVolForce.resize(static_cast<std::size_t>(s - 1), 0);
  // Reading starts one bar early, so index 0 holds the bar before nFromBar and index k - 1 is
  // valid from the first turn.
  const auto values = ReadValues(*m_pdbData, {bar::Typical, m_bVolume ? bar::Volume : bar::Quantity}, nFromBar - 1, s);
  for (std::int32_t i = nFromBar, k = 1; i < s; ++i, ++k) {
    const double w = values[1][k];
    // A typical price falling from 10 to 9.8 on a volume of 500 gives -500. An unchanged price
    // counts as a rise and gives +500.
    m_arVolForce[static_cast<std::size_t>(i - 1)] = values[0][k - 1] > values[0][k] ? -w : w;
  }
}

void TKVOCalcSGDB::RebuildLines() {
  // CalcAverageList replaces the list it is given with the averages, so each average works on its
  // own copy and the forces stay whole for the next tick.
  m_arSlow = m_arVolForce;
  m_arFast = m_arVolForce;
  TAverageCalcSGDB::CalcAverageList(m_arSlow, m_nSlowPeriod, m_kaType, nullptr);
  TAverageCalcSGDB::CalcAverageList(m_arFast, m_nFastPeriod, m_kaType, nullptr);
  const std::size_t L = m_arSlow.size();
  // Both averages end at the last bar, and the fast one starts earlier. With 80 fast and 67 slow
  // entries the shift is 13, so slow entry 0 meets fast entry 13. CanCalculate refuses a fast
  // period above the slow one, which keeps this unsigned difference from wrapping.
  const std::size_t nShift = m_arFast.size() - L;
  m_arLine.resize(L);
  for (std::size_t a = 0; a < L; ++a) m_arLine[a] = m_arFast[a + nShift] - m_arSlow[a];
  std::vector<double>& line0 = Lines()[0];
  line0 = m_arLine;
  m_nCalculatedValues = m_pdbData->GetSize() - 1;
  if (m_itType == itKVOLine) return;
  m_arTrigger = m_arLine;
  TAverageCalcSGDB::CalcAverageList(m_arTrigger, m_nTriggerPeriod, m_kaType, nullptr);
  std::vector<double> histogram(m_arTrigger.size());
  for (std::size_t a = 0; a < histogram.size(); ++a) {
    // Trigger entry a belongs to the last oscillator value of its window: with a trigger period of
    // 9, histogram entry 0 is oscillator entry 8 less trigger entry 0.
    histogram[a] = m_arLine[a + static_cast<std::size_t>(m_nTriggerPeriod) - 1] - m_arTrigger[a];
  }
  if (m_itType == itKVOHistoAndLine && Lines().size() >= 2) {
    Lines()[1] = std::move(histogram);
  } else {
    line0 = std::move(histogram);
  }
}

void TKVOCalcSGDB::CreateIndicatorValues() {
  if (!CanCalculate()) {
    for (auto& line : Lines()) line.clear();
    // Empty forces make the next tick calculation run the full one as soon as there are enough
    // bars.
    m_arVolForce.clear();
    m_arLine.clear();
    return NotificaProgress(100);
  }
  CalcForces(1);
  RebuildLines();
  NotificaProgress(100);
}

// Every line is rebuilt from the forces; the forces are computed again from the earlier of the last one stored and
// the changed bar.
std::int32_t TKVOCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (m_arVolForce.empty()) {
    if (!CanCalculate()) return -1;
    CreateIndicatorValues();
    return 0;
  }
  if (!CanCalculate()) return -1;
  const auto k = static_cast<std::int32_t>(m_arVolForce.size()) - 1;
  // The last stored force may come from a bar that was still open, so it is computed again even
  // when a new bar arrives. With 100 forces the last belongs to bar 100: a start at 101 goes back
  // to 100, and a start at 50 stays at 50.
  const std::int32_t nFromBar = std::max(std::min(k + 1, nStart), 1);
  CalcForces(nFromBar);
  RebuildLines();
  // Line 0 ends with the forces, at the last bar.
  const auto nLead = static_cast<std::int32_t>(m_arVolForce.size() - Lines()[0].size());
  return std::max(nFromBar - 1 - nLead, 0);
}

// On-balance true range.

namespace {

ParamRec Integer(std::string strName, std::int64_t nValue) {
  return ParamRec{.Name = std::move(strName), .ParamType = TLanguageDataType::dtInteger, .Value = nValue};
}

}  // namespace

TOBTRCalcSGDB::TOBTRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itOBTR, a_pdbData, std::move(lstParams), 1, 1, false) {}

void TOBTRCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_TR = RequestSubCalculator(itTR, {Integer("nSmoothPeriod", 1), Integer("kaType", 1)});
}

std::int32_t TOBTRCalcSGDB::CalcFrom(std::int32_t nFromBar) {
  const std::int32_t s = m_pdbData->GetSize();
  std::vector<double>& line = Lines()[0];
  line.resize(static_cast<std::size_t>(s - 1), 0);
  const std::vector<double> closes = ReadValues(*m_pdbData, bar::Close, nFromBar - 1, s);
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  // Entry nFromBar - 2 is the sum up to the bar before nFromBar: a start at bar 10 goes on from
  // entry 8, of bar 9.
  double sum = nFromBar >= 2 ? line[static_cast<std::size_t>(nFromBar - 2)] : 0;
  TLineChanges changes(Lines());
  // Only the full calculation starts at bar 1, as the tick one passes 2 or more, so ticks report
  // no progress.
  TProgressSteps progress(nFromBar == 1 ? this : nullptr, 0, 100);
  for (std::int32_t b = nFromBar, k = 1; b < s; ++b, ++k) {
    double tr = 0;
    CalculatorValueAt(*m_pdbData, *m_TR, b, tr);
    // An equal close repeats the sum. Closes of 10, 12, 12 and 11 with true ranges of 2, 1 and 3
    // for the last three give 2, 2 and -1.
    if (closes[k] > closes[k - 1]) {
      sum += tr;
    } else if (closes[k] < closes[k - 1]) {
      sum -= tr;
    }
    changes.Write(0, b - 1, sum);
    progress.Report(b - 1, s - 1);
  }
  m_pdbData->GoToIndex(nBack);
  return changes.Result();
}

void TOBTRCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  if (!m_TR || !m_pdbData || m_pdbData->GetSize() <= 2) {
    line.clear();
    return NotificaProgress(100);
  }
  line.assign(static_cast<std::size_t>(m_pdbData->GetSize() - 1), 0);
  CalcFrom(1);
  NotificaProgress(100);
}

std::int32_t TOBTRCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (nStart < 2 || !m_TR || !m_pdbData || m_pdbData->GetSize() <= 2 || std::ssize(Lines()[0]) < nStart - 1) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(nStart);
}

// Chaikin oscillator.

TChaikinOscilatorCalcSGDB::TChaikinOscilatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itChaikinOsc, a_pdbData, std::move(lstParams), 1, 1, false) {}

void TChaikinOscilatorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nSlow")) m_nSlow = p->AsInteger();
  if (const ParamRec* p = FindParam("nFast")) m_nFast = p->AsInteger();
  // Without periods the averages would have none.
  if (m_nSlow < 1 || m_nFast < 1) return;
  m_AcDistSGDB = RequestSubCalculator(itAcDist, {});
  if (!m_AcDistSGDB) return;
  // The averages name the accumulation/distribution calculator by its ID as their base, so that
  // one must have been obtained first.
  const auto average = [&](std::int32_t nDays) {
    return RequestSubCalculator(
        itAverage, {Integer("nDays", nDays), Integer("kaType", 1), Integer("BaseIndicatorID", m_AcDistSGDB->ID())});
  };
  m_SlowAverage = average(m_nSlow);
  m_FastAverage = average(m_nFast);
}

std::int32_t TChaikinOscilatorCalcSGDB::CalcFrom(std::int32_t nFrom) {
  const std::int32_t s = m_pdbData->GetSize();
  const std::int32_t L = m_SlowAverage->GetValidSize();
  std::vector<double>& line = Lines()[0];
  line.resize(static_cast<std::size_t>(std::max(L, 0)), 0);
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  TLineChanges changes(Lines());
  TProgressSteps progress(nFrom == 0 ? this : nullptr, 0, 100);
  for (std::int32_t j = std::max(nFrom, 0); j < L; ++j) {
    double slow = 0;
    double fast = 0;
    // Entries are matched to bars from the end: with 100 bars and 91 slow averages, entry 0 is bar
    // 9 and entry 90 is bar 99.
    const std::int32_t b = s - L + j;
    // Both averages must have a value; otherwise the entry keeps what it held, which is 0 for a
    // new one.
    if (CalculatorValueAt(*m_pdbData, *m_SlowAverage, b, slow) &&
        CalculatorValueAt(*m_pdbData, *m_FastAverage, b, fast)) {
      changes.Write(0, j, fast - slow);
    }
    progress.Report(j, L);
  }
  m_pdbData->GoToIndex(nBack);
  return changes.Result();
}

void TChaikinOscilatorCalcSGDB::CreateIndicatorValues() {
  Lines()[0].clear();
  if (Ready() && m_pdbData) CalcFrom(0);
  NotificaProgress(100);
}

std::int32_t TChaikinOscilatorCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (!Ready() || Lines()[0].size() <= 1 || nStart < s - m_SlowAverage->GetValidSize()) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(nStart + m_SlowAverage->GetValidSize() - s);
}

}  // namespace velmar
