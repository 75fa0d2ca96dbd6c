/*
 * Computes directional lines by dividing smoothed bar-to-bar movements by an average true range
 * read from a sub-calculator. LoadParams must run first, as it sets the period and requests that
 * sub-calculator; without one the lines are emptied. A full pass gathers the raw movements,
 * smooths them and scales them to percent, while an update continues the smoothing from the kept
 * lists and falls back to the full pass when it cannot. The lists and the lines share one index,
 * so they are resized together.
 */
#include "indicators/classic/directional_calc_sgdb.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TDICalcSGDB::TDICalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itDI, a_pdbData, std::move(lstParams), 3, 1, false) {
  SetDoubleValued(true);
  // Room for the present bars and a tenth more, 220 values for 200 bars, so that the lists can
  // grow for a while without a reallocation.
  const auto nRoom = static_cast<std::size_t>(1.1 * (a_pdbData ? a_pdbData->GetValidSize() : 0));
  for (auto* list : {&m_arDMPlus, &m_arDMMinus, &m_arDIOSC}) list->reserve(nRoom);
}

// The average true range is the true range smoothed by Wilder's average of the same period.
void TDICalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("bMirto")) m_bIsMirto = p->AsBoolean();
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
  if (const ParamRec* p = FindParam("CalcDIOSC")) m_bCalcDISOC = p->AsBoolean();
  // Requested after nPeriod is read, since the true range must be smoothed over the same period as
  // the movements.
  m_TR = RequestSubCalculator(
      IndicatorType::itTR,
      {ParamRec{.Name = "nSmoothPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = m_nPeriod},
       ParamRec{.Name = "nPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = -1},
       ParamRec{.Name = "kaType",
                .ParamType = TLanguageDataType::dtInteger,
                .Value = static_cast<std::int64_t>(RuvAverageType::kaWelles)}});
}

void TDICalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                            std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

// Equal moves count for neither side unless each counts on its own.
TDICalcSGDB::TMovement TDICalcSGDB::MovementAt(std::int32_t k) {
  TCustomCalcSGDB& serie = *m_pdbData;
  const double up = BarValueAt(serie, k, bar::High) - BarValueAt(serie, k - 1, bar::High);
  const double down = BarValueAt(serie, k - 1, bar::Low) - BarValueAt(serie, k, bar::Low);
  // With highs 10 then 12 and lows 8 then 7, up is 2 and down is 1, so only the plus side gets its
  // 2; m_bIsMirto lets both count.
  return {up >= 0 && (up > down || m_bIsMirto) ? up : 0, down >= 0 && (down > up || m_bIsMirto) ? down : 0, up + down};
}

double TDICalcSGDB::TrueRangeAt(std::int32_t k) {
  double value = 0;
  if (!m_TR || !m_TR->GetBasicItem(k, value, 0) || value == NoValue) return 0;
  return value;
}

void TDICalcSGDB::Clear() {
  for (auto& line : Lines()) line.clear();
  for (auto* list : {&m_arDMPlus, &m_arDMMinus, &m_arDIOSC}) list->clear();
}

void TDICalcSGDB::CreateIndicatorValues() {
  const std::int32_t n = m_nPeriod;
  const std::int32_t N = m_pdbData ? m_pdbData->GetSize() : 0;
  // Period 14 needs at least 16 bars: with 15, n >= N - 1 holds and everything is emptied, which
  // also makes the next update start with a full pass.
  if (!m_TR || n < 1 || N <= 2 || n >= N - 1) {
    Clear();
    return NotificaProgress(100);
  }
  PriceSerieOf(m_pdbData);
  for (auto* list : {&m_arDMPlus, &m_arDMMinus, &m_arDIOSC}) list->clear();
  for (std::int32_t k = 1; k < N; ++k) {
    const TMovement m = MovementAt(k);
    m_arDMPlus.push_back(m.dPlus);
    m_arDMMinus.push_back(m.dMinus);
    if (m_bCalcDISOC) m_arDIOSC.push_back(m.dOscillator);
  }
  for (auto* list : {&m_arDMPlus, &m_arDMMinus, &m_arDIOSC}) {
    if (!list->empty()) TAverageCalcSGDB::CalcAverageList(*list, n, RuvAverageType::kaWelles, nullptr);
  }
  // The lists have shrunk by now: 100 bars give 99 movements, and period 14 leaves 86 averages,
  // the first one for bar 14.
  const auto L = static_cast<std::int32_t>(m_arDMPlus.size());
  for (std::size_t line = 0; line < 3; ++line) Lines()[line].assign(line < LineCount() ? L : 0, 0);
  TPercentProgress progress(this);
  // Value i belongs to bar N - L + i.
  for (std::int32_t i = 0; i < L; ++i) {
    // A true range of 0 stands for a missing one as well, and the lines then read 0 instead of
    // dividing by it.
    const double tr = TrueRangeAt(N - L + i);
    Lines()[0][i] = tr != 0 ? 100 * m_arDMPlus[i] / tr : 0;
    Lines()[1][i] = tr != 0 ? 100 * m_arDMMinus[i] / tr : 0;
    if (m_bCalcDISOC) Lines()[2][i] = tr != 0 ? 100 * m_arDIOSC[i] / tr : 0;
    progress.Report(i, L);
  }
  NotificaProgress(100);
}

std::int32_t TDICalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t n = m_nPeriod;
  const std::int32_t V = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t N = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t k0 = nStart + V - N - n;  // the value index of the first changed bar
  // The smoothing needs a kept value at k0 - 1, so k0 must be above 0 and at most the length of
  // the list; equal to the length, it appends. With N = V = 100, period 14 and nStart 99, k0 is
  // 85.
  if (!m_TR || n < 1 || n + 2 >= V || k0 <= 0 || Lines()[0].empty() || k0 > std::ssize(m_arDMPlus)) {
    CreateIndicatorValues();
    return 0;
  }
  PriceSerieOf(m_pdbData);
  const auto L = static_cast<std::size_t>(V - n);
  for (std::size_t line = 0; line < LineCount(); ++line) Lines()[line].resize(L);
  m_arDMPlus.resize(L);
  m_arDMMinus.resize(L);
  if (m_bCalcDISOC) m_arDIOSC.resize(L);
  TLineChanges changes(Lines());
  // Wilder's recurrence: with period 14, a prior of 2 and a new movement of 9 give 26 / 14 + 9 /
  // 14 = 2.5.
  const auto step = [n](double prior, double x) { return n > 1 ? prior * (n - 1) / n + x / n : x; };
  for (std::int32_t k = k0; k < static_cast<std::int32_t>(L); ++k) {
    const std::int32_t nBar = N - static_cast<std::int32_t>(L) + k;
    const TMovement m = MovementAt(nBar);
    m_arDMPlus[k] = step(m_arDMPlus[k - 1], m.dPlus);
    m_arDMMinus[k] = step(m_arDMMinus[k - 1], m.dMinus);
    if (m_bCalcDISOC) m_arDIOSC[k] = step(m_arDIOSC[k - 1], m.dOscillator);
    const double tr = TrueRangeAt(nBar);
    changes.Write(0, k, tr != 0 ? 100 * m_arDMPlus[k] / tr : 0);
    changes.Write(1, k, tr != 0 ? 100 * m_arDMMinus[k] / tr : 0);
    if (m_bCalcDISOC) changes.Write(2, k, tr != 0 ? 100 * m_arDIOSC[k] / tr : 0);
  }
  return changes.Result();
}

bool TDICalcSGDB::GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) {
  if (!TCalcIndicatorData::GetIndicatorValues(Sender, a_arValues)) return false;
  // Two entries without the oscillator, so its empty line cannot enter the mean taken below.
  a_arValues.resize(LineCount());
  return true;
}

bool TDICalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  a_sValue = 0;
  std::vector<double> values;
  if (!GetIndicatorValues(Sender, values)) return false;
  double sum = 0;
  for (const double value : values) {
    if (value == NoValue) return false;
    sum += value;
  }
  a_sValue = sum / static_cast<double>(values.size());
  return true;
}

}  // namespace velmar
