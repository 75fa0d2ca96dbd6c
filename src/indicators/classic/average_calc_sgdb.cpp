/*
 * Smooths a price series or the output of another calculator, and derives from that average an
 * envelope and a standard deviation. A full pass collects the inputs bar by bar and averages them
 * in place. An update recomputes only the tail, starting from the stored previous output. Outputs
 * have no bar numbers of their own: they align to the end of the data, so the index formulas of
 * both passes must agree on period, valid size and parent offset. The inputs are read through the
 * data series' shared cursor, so the order of cursor moves matters.
 */
#include "indicators/classic/average_calc_sgdb.h"

#include <cmath>

#include "indicators/framework/progress_steps.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

using enum RuvAverageType;

// For these kinds an output depends on the whole history through the previous output, so
// CalcAverageAt needs `prior` and cannot rebuild the value from one window.
bool IsRecursive(RuvAverageType Kind) { return IsOneOf(Kind, kaExponential, kaWelles, kaADX, kaMirto); }

// One step of a recursive kind from the previous average.
double Step(RuvAverageType Kind, double x, std::int32_t n, double p) {
  switch (Kind) {
    case kaWelles: return TAverageCalcSGDB::MovingWelles(x, n, p);
    // Algebraically the same as the Welles step, but with a single division at the end, so the
    // last digits may differ.
    case kaADX: return ((n - 1) * p + x) / n;
    // kaExponential and kaMirto both land here, as does any kind the switch does not name.
    default: return TAverageCalcSGDB::MovingExponential(x, n, p);
  }
}

}  // namespace

TAverageCalcSGDB::TAverageCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                   ParamArray lstParams, std::int32_t nArrayValuesQtd, std::int32_t nPriority)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nArrayValuesQtd, nPriority, false) {}

void TAverageCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A parameter absent from the list leaves its member as it was, which on the first load is the
  // default from the header.
  if (const ParamRec* p = FindParam("nDays")) m_nDays = p->AsInteger();
  if (const ParamRec* p = FindParam("nParentOffset")) m_nParentOffset = p->AsInteger();
  if (const ParamRec* p = FindParam("kaType"))
    m_kaType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  if (const ParamRec* p = FindParam("vType")) m_vtType = static_cast<TSerieValueType>(p->Value);
  if (auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData))
    price->SetCandlesNeeded(m_nDays, "TAverageCalcSGDB");
}

void TAverageCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                 std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

double TAverageCalcSGDB::GetCurrentValue() {
  // A price series is asked for the chosen value type. A calculator is asked for its averaged
  // value, and its refusal becomes NoValue, which the callers test for.
  if (IsPriceSerie(m_pdbData)) return m_pdbData->GetValueByType(m_vtType);
  double value = 0;
  return m_pdbData->GetAvgIndicatorValues(this, value) ? value : NoValue;
}

double TAverageCalcSGDB::ValueAtBar(std::int32_t nPos) {
  // The update loop walks the same cursor with Next, so a read of another bar must put it back or
  // the loop would continue from the wrong place.
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  m_pdbData->GoToIndex(nPos);
  const double value = GetCurrentValue();
  m_pdbData->GoToIndex(nBack);
  return value;
}

// Full calculation: the inputs of the valid bars, less the leading bars of a calculator base that have no value,
// smoothed in place.
void TAverageCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // There must be more valid bars than the period: with n = 5, five valid bars still give an empty
  // line and six give two outputs.
  if (!m_pdbData || std::max(m_nDays, 1) >= v) {
    line.clear();
    return NotificaProgress(100);
  }
  line.resize(static_cast<std::size_t>(v));
  m_pdbData->PriorAll();
  // The bars before the valid ones are skipped, so the cursor stands on the first valid bar.
  m_pdbData->NextN(m_pdbData->GetSize() - v);
  const bool bPrice = IsPriceSerie(m_pdbData);
  TProgressSteps progress(this, 0, 50);
  std::int32_t t = 0;
  do {
    const double x = GetCurrentValue();
    // Once the first input is stored, an empty bar is kept as NoValue instead of being dropped.
    // Dropping it would shift every later entry against its bar.
    if (bPrice || x != NoValue) {
      line[t++] = x;
    } else if (t > 0) {
      line[t++] = NoValue;
    }
    progress.Report(t, v);
  } while (t < v && m_pdbData->Next());
  // The update derives its indexes from this count. With v = 10 and three leading empty bars, t is
  // 7 and the offset 3; n = 4 then leaves 10 - 4 - 3 + 1 = 4 outputs.
  m_nParentOffset = v - t;
  line.resize(static_cast<std::size_t>(t));
  CalcAverageList(line, m_nDays, m_kaType, this);
  NotificaProgress(100);
}

void TAverageCalcSGDB::CalcAverageList(std::vector<double>& List, std::int32_t n, RuvAverageType Kind,
                                       TCalcIndicatorData* Target) {
  const auto N = static_cast<double>(List.size());
  // The whole average is computed here; the loop below only reports the second half of the
  // progress.
  ApplyMovingAverage(List, n, Kind);
  TProgressSteps progress(Target, 50, 50);
  for (std::size_t j = 1; j < List.size(); ++j) progress.Report(static_cast<double>(j), N);
}

double TAverageCalcSGDB::CalcAverageAt(const std::vector<double>& List, std::int32_t i, std::int32_t n,
                                       RuvAverageType Kind, double prior) {
  // As n is at least 1 past the second test, the third also turns away a negative i. The result 0
  // stands for "no average" here, not NoValue.
  if (i >= std::ssize(List) || n < 1 || i < n - 1) return 0;
  // The recursive kinds check neither the input nor `prior` for NoValue; the caller has to pass
  // real numbers.
  if (IsRecursive(Kind)) return Step(Kind, List[i], n, prior);
  double sum = 0;
  for (std::int32_t m = 0; m < n; ++m) {
    const double x = List[i - m];
    if (x == NoValue) return 0;
    // The newest input weighs n and the oldest 1. For 1, 2, 3 and n = 3 the sum is 9 + 4 + 1 = 14,
    // divided by 6.
    sum += (Kind == kaWeighted ? n - m : 1) * x;
  }
  return Kind == kaWeighted ? sum / (n * (n + 1) / 2.0) : sum / n;
}

double TAverageCalcSGDB::MovingExponential(double dValue, std::int32_t nInterval,
                                           double dAverageMovingExponentialPrior) {
  // With an interval of 9, k is 0.2: a value of 12 after an average of 10 gives 2.4 + 8 = 10.4.
  const double k = 2.0 / (nInterval + 1);
  return dValue * k + (1 - k) * dAverageMovingExponentialPrior;
}

double TAverageCalcSGDB::MovingWelles(double dValue, std::int32_t nInterval, double dAverageMovingWellesPrior) {
  // With an interval of 4, a value of 12 after an average of 10 gives 3 + 7.5 = 10.5.
  const double ratio = static_cast<double>(nInterval - 1) / nInterval;
  return dValue / nInterval + dAverageMovingWellesPrior * ratio;
}

double TAverageCalcSGDB::Seed(std::int32_t nEnd, std::int32_t n, bool bWeighted) {
  double sum = 0;
  for (std::int32_t m = 0; m < n; ++m) {
    const double x = ValueAtBar(nEnd - m);
    // One empty input in the window leaves the output empty, so the seed waits until n inputs in a
    // row have values.
    if (x == NoValue) return NoValue;
    sum += (bWeighted ? n - m : 1) * x;
  }
  return bWeighted ? sum / (n * (n + 1) / 2.0) : sum / n;
}

// Only the outputs whose windows end at bar nStart or later are computed again, from the stored previous output.
std::int32_t TAverageCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  // A period below 2 gives the inputs themselves, placed as for 1.
  const std::int32_t n = std::max(m_nDays, 1);
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  std::vector<double>& line = Lines()[0];
  // With v = n + p0 + 1 the full calculation already gives two outputs, which the update must give too.
  if (n + m_nParentOffset >= v) return -1;
  // Output index of bar nStart. With s = v = 100, n = 5 and no offset, bar 99 gives 95, the last
  // of the L = 96 outputs.
  const std::int32_t j0 = nStart - (s - v) - m_nParentOffset - (n - 1);
  // The steps below read output j0 - 1, so a change that reaches the first output needs the full
  // pass. The call is virtual: in a deviation calculator it fills the second line as well.
  if (j0 <= 0 || line.empty()) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t L = v - n - m_nParentOffset + 1;
  // The base sends every position that this adds, whatever it holds.
  line.resize(static_cast<std::size_t>(L), 0);
  std::int32_t nFirst = -1;
  const auto write = [&](std::int32_t j, double value) {
    // Unchanged outputs are not counted, so the method returns the first position that really
    // changed, or -1 when none did.
    if (line[j] == value) return;
    line[j] = value;
    if (nFirst < 0) nFirst = j;
  };

  if (n >= 2 && m_kaType == kaWeighted) {
    if (s <= n) {
      CreateIndicatorValues();
      return 0;
    }
    UpdateWeighted(j0, nStart, L, write);
  } else {
    m_pdbData->PriorAll();
    m_pdbData->NextN(nStart);
    for (std::int32_t j = j0; j < L; ++j) {
      const std::int32_t nBar = m_pdbData->GetActualIndex();
      const double x = GetCurrentValue();
      const double p = line[j - 1];
      if (n <= 1) {
        // The order of the tests matters from here on: an empty previous output must lead to a new
        // seed before any step uses it as a number.
        write(j, x);
      } else if (p == NoValue) {
        write(j, Seed(nBar, n, false));
      } else if (x == NoValue) {
        write(j, NoValue);
      } else if (m_kaType == kaArithmetic) {
        // The plain average drops the oldest input and takes in the new one. For 2, 4, 6 and then
        // 8 with n = 3: (3 · 4 - 2 + 8) / 3 = 6.
        write(j, (n * p - ValueAtBar(nBar - n) + x) / n);
      } else {
        write(j, Step(m_kaType, x, n, p));
      }
      m_pdbData->Next();
    }
  }
  return nFirst;
}

// The weighted sum W and the plain sum S of the window move on by one bar each: W - S + n·x and S - x_old + x.
void TAverageCalcSGDB::UpdateWeighted(std::int32_t j0, std::int32_t nStart, std::int32_t L,
                                      const std::function<void(std::int32_t, double)>& write) {
  const std::int32_t n = m_nDays;
  const double D = n * (n + 1) / 2.0;
  double W = 0;
  double S = 0;
  bool bClean = false;  // W and S hold a window without empty values
  for (std::int32_t j = j0, nBar = nStart; j < L; ++j, ++nBar) {
    const double x = ValueAtBar(nBar);
    if (x == NoValue) {
      bClean = false;
      write(j, NoValue);
      continue;
    }
    if (!bClean) {
      // The sums are built afresh at the first bar of each update and after a gap, so rounding
      // errors do not pile up from one update to the next.
      W = S = 0;
      bClean = true;
      for (std::int32_t m = 0; m < n && bClean; ++m) {
        const double w = ValueAtBar(nBar - m);
        bClean = w != NoValue;
        W += (n - m) * w;
        S += w;
      }
      write(j, bClean ? W / D : NoValue);
      continue;
    }
    // This bar was in the previous window, which had no empty value, so it needs no test.
    const double xOld = ValueAtBar(nBar - n);
    // W must move before S, because it needs the sum of the old window. For 1, 2, 3 and then 4: W
    // = 14 - 6 + 12 = 20, then S = 6 - 1 + 4 = 9.
    W = W - S + n * x;
    S = S - xOld + x;
    write(j, W / D);
  }
}

// The envelope.

TEnvelopeCalcSGDB::TEnvelopeCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TAverageCalcSGDB(nID, IndicatorType::itEnvelope, a_pdbData, std::move(lstParams), 1, 0) {
  SetDoubleValued(true);
}

void TEnvelopeCalcSGDB::LoadParams() {
  TAverageCalcSGDB::LoadParams();
  if (const ParamRec* p = FindParam("fPercent")) m_fPercent = p->AsDouble();
}

bool TEnvelopeCalcSGDB::GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) {
  double average = 0;
  a_sValue = 0;
  // The qualified call reads the stored average. A virtual one would come back to this method,
  // which returns the upper band.
  if (!TCalcIndicatorData::GetValue(Sender, average)) return false;
  a_sValue = average * (1 + m_fPercent / 100);
  return true;
}

bool TEnvelopeCalcSGDB::GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) {
  double average = 0;
  a_sValue1 = a_sValue2 = 0;
  if (!TCalcIndicatorData::GetValue(Sender, average)) return false;
  // The bands are not stored but made at each read: an average of 200 with 2.5 percent gives 205
  // and 195.
  a_sValue1 = average * (1 + m_fPercent / 100);
  a_sValue2 = average * (1 - m_fPercent / 100);
  return true;
}

bool TEnvelopeCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  if (!MoveReferenceTo(nPos)) return false;
  double upper = 0;
  double lower = 0;
  if (!GetDoubleValue(nullptr, upper, lower)) return false;
  if (nItemIndex == 0) {
    // The bands are symmetric, so their midpoint is the average again.
    dValue = (upper + lower) / 2;
  } else {
    dValue = nItemIndex == 2 ? lower : upper;
  }
  return true;
}

// The standard deviation.

TStdDevCalcSGDB::TStdDevCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TStdDevCalcSGDB(nID, IndicatorType::itStdDev, a_pdbData, std::move(lstParams)) {}

TStdDevCalcSGDB::TStdDevCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                 ParamArray lstParams)
    : TAverageCalcSGDB(nID, a_itType, a_pdbData, std::move(lstParams), 2, 0) {}

double TStdDevCalcSGDB::DeviationInput() {
  if (IsPriceSerie(m_pdbData)) return m_pdbData->GetValueByType(m_vtType);
  double value = 0;
  // A calculator base is read through GetValue here, while the average reads
  // GetAvgIndicatorValues; for a base that defines the two differently, they are different series.
  return m_pdbData->GetValue(this, value) ? value : NoValue;
}

void TStdDevCalcSGDB::CreateIndicatorValues() {
  TAverageCalcSGDB::CreateIndicatorValues();
  if (Lines()[0].empty()) {
    Lines()[1].clear();
    return;
  }
  CalcDeviationFrom(0);
}

std::int32_t TStdDevCalcSGDB::CalcDeviationFrom(std::int32_t a) {
  const std::int32_t n = m_nDays;
  const auto L = static_cast<std::int32_t>(Lines()[0].size());
  const std::int32_t s = m_pdbData->GetSize();
  const std::int32_t v = m_pdbData->GetValidSize();
  Lines()[1].resize(static_cast<std::size_t>(L));
  for (auto* list : {&m_lstValues, &m_lstValuesSum, &m_lstSquaresSum}) list->resize(static_cast<std::size_t>(L + n));
  // First output to compute again; 0 means all. With s = v = 100 and n = 5, a = 96 gives r = 92.
  const std::int32_t r = std::max(0, a - (s - v) - (n - 1));
  m_pdbData->PriorAll();
  // Goes to the first bar of window r. The loop below reads n bars and leaves the cursor on the
  // next one, where AdvanceDeviation goes on reading.
  m_pdbData->NextN((s - v) + m_nParentOffset + r);
  m_lstValuesSum[r + n - 1] = 0;
  m_lstSquaresSum[r + n - 1] = 0;
  for (std::int32_t g = 0; g < n; ++g) {
    const double x = DeviationInput();
    m_lstValues[r + g] = x;
    m_lstValuesSum[r + n - 1] += x;
    m_lstSquaresSum[r + n - 1] += x * x;
    m_pdbData->Next();
  }
  const std::int32_t nResult = AdvanceDeviation(r);
  if (a == 0) NotificaProgress(100);
  return nResult;
}

std::int32_t TStdDevCalcSGDB::AdvanceDeviation(std::int32_t r) {
  const std::int32_t n = m_nDays;
  const std::vector<double>& means = Lines()[0];
  std::vector<double>& deviations = Lines()[1];
  const auto L = static_cast<std::int32_t>(means.size());
  TProgressSteps progress(r == 0 ? this : nullptr, 0, 100);
  std::int32_t nFirst = -1;
  for (std::int32_t j = r; j < L; ++j) {
    const double m = means[j];
    const double sum = m_lstValuesSum[j + n - 1];
    const double squares = m_lstSquaresSum[j + n - 1];
    // Sum of (x - m)² written out as Σx² - 2mΣx + nm². The middle term cannot be shortened, since
    // m may be an exponential or weighted mean. For 2, 4, 6 and m = 4: 56 - 96 + 48 = 8.
    const double bracket = squares - 2 * m * sum + n * m * m;
    // Rounding can push the bracket slightly below zero when the inputs are nearly equal; the
    // square root would then be NaN.
    const double deviation = m == NoValue ? NoValue : bracket < 0 ? 0 : std::sqrt(bracket / n);
    if (deviations[j] != deviation) {
      deviations[j] = deviation;
      if (nFirst < 0) nFirst = j;
    }
    if (j + n < std::ssize(m_lstValues)) {
      const double x = DeviationInput();
      m_lstValues[j + n] = x;
      // Slides the sums by one bar: the new input enters and the first of window j leaves. The
      // entry at L + n - 1 belongs to no window.
      m_lstValuesSum[j + n] = sum + x - m_lstValues[j];
      m_lstSquaresSum[j + n] = squares + x * x - m_lstValues[j] * m_lstValues[j];
    }
    m_pdbData->Next();
    progress.Report(j, L);
  }
  return nFirst;
}

std::int32_t TStdDevCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t b = TAverageCalcSGDB::CreateIndicatorValuesRT(nStart);
  if (Lines()[0].empty()) {
    Lines()[1].clear();
    return b;
  }
  const std::int32_t a = std::min(nStart, static_cast<std::int32_t>(Lines()[0].size()));
  const std::int32_t c = a < m_pdbData->GetSize() ? CalcDeviationFrom(a) : b;
  // When both lines changed past position 0, the earlier position is returned; otherwise the
  // average's result stands, so a full pass stays 0.
  return b > 0 && c > 0 && c < b ? c : b;
}

bool TStdDevCalcSGDB::GetMean(double& a_sValue) { return TCalcIndicatorData::GetValue(nullptr, a_sValue); }

bool TStdDevCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  const std::vector<double>& deviations = Lines()[1];
  if (deviations.empty() || !m_pdbData) return false;
  const auto L = static_cast<std::int32_t>(Lines()[0].size());
  // Aligned to the end: with 96 outputs for 100 bars, bar 99 reads entry 95, bar 4 entry 0, and
  // bar 3 has none.
  const std::int32_t index = std::min(L + m_pdbData->GetActualIndex() - m_pdbData->GetSize(), L - 1);
  if (index < 0 || index >= std::ssize(deviations) || deviations[index] == NoValue) return false;
  a_sValue = deviations[index];
  return true;
}

bool TStdDevCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

}  // namespace velmar
