/*
 * Turns the bars of a price series into two volume lines: a signed running total of volume, and a
 * ratio of mean flow to mean weight over a window. LoadParams sets the fields that both
 * calculations read. A full calculation walks the whole series, while CreateIndicatorValuesRT goes
 * on from stored results and gathers what changed in TLineChanges. Helpers such as BarVolume,
 * Price, Weight and Flow take no index: they read the bar under the cursor of the series, so the
 * caller has to place it first.
 */
#include "indicators/classic/obv_money_flow_calc_sgdb.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"
#include "model/calendar/language_dates.h"
#include "platform/exceptions.h"

namespace velmar {

// The on-balance volume.

TObvCalcSGDB::TObvCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itOBV, a_pdbData, std::move(lstParams), 2, 0, false) {}

void TObvCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("bHideCrossTrades")) m_bHideCrossTrades = p->AsBoolean();
  if (const ParamRec* p = FindParam("bOverrideCalc")) m_bOverrideCalc = p->AsBoolean();
  if (const ParamRec* p = FindParam("bIndicatorVolume")) m_bIndicatorVolume = p->AsBoolean();
  if (const ParamRec* p = FindParam("bUseCustomStart")) m_bUseCustomStart = p->AsBoolean();
  if (const ParamRec* p = FindParam("dtStart")) m_nStartDate = p->AsInteger();
  if (const ParamRec* p = FindParam("nAvgPeriod")) m_nAvgPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaAvgType")) {
    m_kaAvgType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  }
  if (const ParamRec* p = FindParam("vType")) m_vtType = static_cast<TSerieValueType>(p->Value);
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
}

bool TObvCalcSGDB::GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) {
  // With a period of 10, indices 0 to 8 give 0 and false, and index 9 is the first that reaches
  // the base's lookup.
  if (IsAverage() && GetActualValueIndex(0) < m_nAvgPeriod - 1) {
    a_sValue = 0;
    return false;
  }
  return TCalcIndicatorData::GetValue(Sender, a_sValue);
}

double TObvCalcSGDB::BarVolume() {
  // Both flags clear or both set give the quantity, one alone the financial volume. A quantity of
  // 5000 counts as 5; financial volume is not scaled.
  const bool bQuantity = m_bIndicatorVolume == m_bOverrideCalc;
  if (m_bHideCrossTrades) {
    return bQuantity ? m_pdbData->GetValueByType(bar::AggressorQuantity) / 1000
                     : m_pdbData->GetValueByType(bar::AggressorVolume);
  }
  return bQuantity ? m_pdbData->GetValueByType(bar::Quantity) / 1000 : m_pdbData->GetValueByType(bar::Volume);
}

double TObvCalcSGDB::Price() {
  return m_pdbData->GetValueByType(IsOneOf(m_vtType, bar::Open, bar::High, bar::Low) ? m_vtType : bar::Close);
}

// The first bar dated at or after the start date; a date that does not exist starts nowhere.
std::int32_t TObvCalcSGDB::StartIndex() {
  if (!m_bUseCustomStart) return 0;
  TDateTime dtStart = 0;
  try {
    dtStart = LanguageDateTimeToDateTime(m_nStartDate, 0);
  } catch (const EConvertError&) {
    return 0;
  }
  // With no bar at or after the date the result is 0, as without a custom start, so the total then
  // accumulates from bar 1.
  const std::int32_t nFirst = FirstBarFrom(*m_pdbData, dtStart);
  return nFirst < m_pdbData->GetSize() ? nFirst : 0;
}

void TObvCalcSGDB::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

std::int32_t TObvCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t s = serie.GetSize();
  std::vector<double>& shown = Lines()[0];
  std::vector<double>& obv = Lines()[1];
  // A start beyond what is stored has no value before it to go on from.
  if (nStart > std::ssize(obv)) nStart = 0;
  shown.resize(static_cast<std::size_t>(s));
  obv.resize(static_cast<std::size_t>(s));
  if (s == 0) return -1;
  const bool bFull = nStart < 1;
  std::int32_t a = std::max(nStart, 1);
  serie.GoToIndex(a - 1);
  shown[0] = obv[0] = 0;
  double prev = Price();
  const std::int32_t p = StartIndex();
  TLineChanges changes(Lines());
  TRunningAverage average(obv, m_nAvgPeriod, m_kaAvgType);
  TPercentProgress progress(bFull ? this : nullptr);
  for (; a < s; ++a) {
    serie.Next();
    const double x = Price();
    // The start bar only lends its price for the comparison: with p = 5, bars 0 to 5 hold 0 and
    // bar 6 is the first that may add volume.
    if (a <= p) {
      obv[a] = 0;
      changes.Write(0, a, 0);
    } else {
      // The whole volume of the bar counts: from 100, a rise on 30 gives 130, a fall on 20 then
      // gives 110, and an equal price leaves 110.
      obv[a] = obv[a - 1] + (x > prev ? BarVolume() : x < prev ? -BarVolume() : 0);
      changes.Write(0, a, IsAverage() ? average.At(a, shown[a - 1]) : obv[a]);
    }
    prev = x;
    progress.Report(a, s);
  }
  return bFull ? 0 : changes.Result();
}

// The Chaikin money flow. Output j covers bars j .. j + n - 1.

TChaikinMoneyFlowCalcSGDB::TChaikinMoneyFlowCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itChaikinMoneyFlow, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TChaikinMoneyFlowCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("bVolume")) m_bVolume = p->AsBoolean();
}

void TChaikinMoneyFlowCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                          std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

double TChaikinMoneyFlowCalcSGDB::Weight() {
  return m_bVolume ? m_pdbData->GetValueByType(bar::Volume) : m_pdbData->GetValueByType(bar::Quantity) / 1000;
}

// The body, not the close's place in the range, weighs the bar.
double TChaikinMoneyFlowCalcSGDB::Flow(double dWeight) {
  const double range = m_pdbData->GetValueByType(bar::High) - m_pdbData->GetValueByType(bar::Low);
  // A bar without a range would divide by zero. It adds no flow, but its weight still counts in
  // the window. Open 10, close 11, high 12 and low 8 give 1 / 4, so a weight of 200 makes a flow
  // of 50.
  if (range <= 0) return 0;
  return (m_pdbData->GetValueByType(bar::Close) - m_pdbData->GetValueByType(bar::Open)) / range * dWeight;
}

// Means rolled over weights with fractions keep a rounding residue once every weighed bar has left the window: a
// window without weight has no flow, and its means start again from 0.
void TChaikinMoneyFlowCalcSGDB::ClearUnweightedMeans(std::int32_t j) {
  if (m_lstWeighted[j] != 0) return;
  m_lstLastAverage[j] = 0;
  m_lstLastAverageAD[j] = 0;
}

// The line serves as scratch space: it holds the weights first, then their means, and at last the
// ratios. The means are copied out before the ratios replace them, since later updates roll on
// from the means.
void TChaikinMoneyFlowCalcSGDB::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = serie.GetSize();
  std::vector<double>& line = Lines()[0];
  if (n < 1 || n >= s) {
    line.clear();
    m_lstLastAverage.clear();
    m_lstLastAverageAD.clear();
    m_lstWeighted.clear();
    return NotificaProgress(100);
  }
  line.resize(static_cast<std::size_t>(s));
  m_arAD.resize(static_cast<std::size_t>(s));
  m_lstWeighted.assign(static_cast<std::size_t>(s - n + 1), 0);
  TPercentProgress progress(this, 0, 50);
  serie.PriorAll();
  std::int32_t nWeighted = 0;
  for (std::int32_t k = 0; k < s; ++k) {
    if (k > 0) serie.Next();
    line[k] = Weight();
    m_arAD[k] = Flow(line[k]);
    if (line[k] != 0) ++nWeighted;
    // The bar n places back has just left the window: with n = 3 and k = 5 that is bar 2, and the
    // count over bars 3 to 5 goes to output 3.
    if (k >= n && line[k - n] != 0) --nWeighted;
    if (k >= n - 1) m_lstWeighted[k - n + 1] = nWeighted;
    progress.Report(k, s);
  }
  // Taken before the averaging overwrites both lists, because a later change of the last bar has
  // to subtract exactly these amounts.
  m_dLastSumAverage = line.back();
  m_dLastSumAverageAD = m_arAD.back();
  TAverageCalcSGDB::CalcAverageList(line, n, RuvAverageType::kaArithmetic, nullptr);
  TAverageCalcSGDB::CalcAverageList(m_arAD, n, RuvAverageType::kaArithmetic, nullptr);
  m_lstLastAverage = line;
  m_lstLastAverageAD = m_arAD;
  TPercentProgress outputs(this, 50, 50);
  for (std::size_t j = 0; j < line.size(); ++j) {
    ClearUnweightedMeans(static_cast<std::int32_t>(j));
    line[j] = m_lstLastAverage[j] != 0 ? m_lstLastAverageAD[j] / m_lstLastAverage[j] : 0;
    outputs.Report(static_cast<double>(j), static_cast<double>(line.size()));
  }
  m_arAD.clear();
  NotificaProgress(100);
}

// A change of the last bar alone replaces its counted part in the last means; any other change rolls the means on
// from the output before the first one whose window holds the changed bar.
std::int32_t TChaikinMoneyFlowCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t n = m_nPeriod;
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t a0 = nStart - n + 1;
  std::vector<double>& line = Lines()[0];
  // Rolling needs output a0 - 1. With n = 3, a change of bar 2 gives a0 = 0 and is computed in
  // full; bar 3 gives a0 = 1, the first that can roll.
  if (a0 <= 0 || n < 1 || n >= s || line.empty() || a0 > std::ssize(line)) {
    CreateIndicatorValues();
    return 0;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const auto L = static_cast<std::int32_t>(s - n + 1);
  // An unchanged number of outputs tells an edited last bar from an appended one, so this has to
  // be tested before the line is resized.
  const bool bTick = nStart == s - 1 && std::ssize(line) == L;
  line.resize(static_cast<std::size_t>(L));
  m_lstLastAverage.resize(static_cast<std::size_t>(L));
  m_lstLastAverageAD.resize(static_cast<std::size_t>(L));
  m_lstWeighted.resize(static_cast<std::size_t>(L));
  TLineChanges changes(Lines());
  for (std::int32_t a = a0; a < L; ++a) {
    double dLeaveW = 0;
    double dLeaveF = 0;
    std::int32_t k = a - 1;
    // The series already holds the bar's new values; what it counted before is found only in the
    // two members, and k = a starts from the output's own means.
    if (bTick && a == a0) {
      dLeaveW = m_dLastSumAverage;
      dLeaveF = m_dLastSumAverageAD;
      k = a;
    } else {
      serie.GoToIndex(a - 1);
      dLeaveW = Weight();
      dLeaveF = Flow(dLeaveW);
    }
    serie.GoToIndex(a + n - 1);
    const double dEnterW = Weight();
    const double dEnterF = Flow(dEnterW);
    m_dLastSumAverage = dEnterW;
    m_dLastSumAverageAD = dEnterF;
    // Weights 2, 4 and 6 with n = 3 have the mean 4. If the last grows from 6 to 9, (12 - 6 + 9) /
    // 3 = 5; if a bar of weight 5 is appended instead, bar a - 1 leaves and (12 - 2 + 5) / 3 = 5.
    const double W = (n * m_lstLastAverage[k] - dLeaveW + dEnterW) / n;
    const double F = (n * m_lstLastAverageAD[k] - dLeaveF + dEnterF) / n;
    m_lstLastAverage[a] = W;
    m_lstLastAverageAD[a] = F;
    m_lstWeighted[a] = m_lstWeighted[k] - (dLeaveW != 0 ? 1 : 0) + (dEnterW != 0 ? 1 : 0);
    ClearUnweightedMeans(a);
    changes.Write(0, a, m_lstLastAverage[a] != 0 ? m_lstLastAverageAD[a] / m_lstLastAverage[a] : 0);
  }
  return changes.Result();
}

}  // namespace velmar
