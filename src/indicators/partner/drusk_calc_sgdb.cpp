/*
 * Computes three averages of the base series and stores the first two less the third. The full
 * pass averages whole lists, aligns them at the first bar that the longest period covers, and
 * keeps the averages beside the differences. The real-time pass steps those stored averages
 * forward bar by bar, or recomputes a window where a kind has no recursive step. It falls back to
 * the full pass when there is no earlier average to step from. The periods start at 0, so nothing
 * is calculated until LoadParams has supplied them.
 */
#include "indicators/partner/drusk_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_bars.h"

namespace velmar {

TDruskCalcSGDB::TDruskCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedUpdateCalc(nID, IndicatorType::itDrusk, a_pdbData, std::move(lstParams), 2, 0, false) {
  SetDoubleValued(true);
}

void TDruskCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Only the low byte of the value is read as the kind.
  const auto kind = [](const ParamRec& p) { return static_cast<RuvAverageType>(static_cast<std::uint8_t>(p.Value)); };
  if (const ParamRec* p = FindParam("kaType1")) m_kaType1 = kind(*p);
  if (const ParamRec* p = FindParam("kaType2")) m_kaType2 = kind(*p);
  if (const ParamRec* p = FindParam("kaTypeRef")) m_kaTypeRef = kind(*p);
  if (const ParamRec* p = FindParam("nPeriod1")) m_nPeriod1 = p->AsInteger();
  if (const ParamRec* p = FindParam("nPeriod2")) m_nPeriod2 = p->AsInteger();
  if (const ParamRec* p = FindParam("nPeriodRef")) m_nPeriodRef = p->AsInteger();
}

void TDruskCalcSGDB::Empty() {
  for (auto& line : Lines()) line.clear();
  m_lstAverageP1.clear();
  m_lstAverageP2.clear();
  m_lstAverageRef.clear();
}

void TDruskCalcSGDB::CreateIndicatorValues() {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t M = LargestPeriod();
  TDoubleListArray& lines = Lines();
  // A period of no bars has no average.
  if (!PeriodsValid() || M >= nSize) {
    Empty();
    return NotificaProgress(100);
  }
  std::vector<double>& first = lines[0];
  std::vector<double>& second = lines[1];
  TSerieCursorKeeper keep(*m_pdbData);
  first.assign(static_cast<std::size_t>(nSize), 0);
  m_pdbData->GoToIndex(0);
  for (std::int32_t b = 0; b < nSize; ++b) {
    if (b > 0) m_pdbData->Next();
    m_pdbData->GetValue(this, first[static_cast<std::size_t>(b)]);
  }
  // CalcAverageList works in place, so the raw values are copied before the first call.
  second = first;
  m_lstAverageRef = first;
  TAverageCalcSGDB::CalcAverageList(first, m_nPeriod1, m_kaType1, nullptr);
  TAverageCalcSGDB::CalcAverageList(second, m_nPeriod2, m_kaType2, nullptr);
  TAverageCalcSGDB::CalcAverageList(m_lstAverageRef, m_nPeriodRef, m_kaTypeRef, nullptr);
  // An average of period p starts at bar p - 1 and the output at bar M - 1. With periods 5, 10 and
  // 20 the first output is bar 19: index 15 of the first average, 10 of the second and 0 of the
  // reference. A series of 21 bars gives two values.
  const std::int32_t N = nSize - M + 1;
  const std::int32_t o1 = M - m_nPeriod1;
  const std::int32_t o2 = M - m_nPeriod2;
  const std::int32_t oRef = M - m_nPeriodRef;
  // The lines keep just the differences, and the next real-time step has to start from the
  // averages themselves.
  m_lstAverageP1.assign(static_cast<std::size_t>(N), 0);
  m_lstAverageP2.assign(static_cast<std::size_t>(N), 0);
  TPercentProgress progress(this);
  // The lines are compacted in place: every index read lies at or beyond the one written.
  for (std::int32_t k = 0; k < N; ++k) {
    const auto j = static_cast<std::size_t>(k);
    const double dRef = m_lstAverageRef[static_cast<std::size_t>(k + oRef)];
    m_lstAverageP1[j] = first[static_cast<std::size_t>(k + o1)];
    m_lstAverageP2[j] = second[static_cast<std::size_t>(k + o2)];
    first[j] = m_lstAverageP1[j] - dRef;
    second[j] = m_lstAverageP2[j] - dRef;
    progress.Report(k, 2.0 * N);
  }
  first.resize(static_cast<std::size_t>(N));
  second.resize(static_cast<std::size_t>(N));
  NotificaProgress(100);
}

double TDruskCalcSGDB::CalcWindowAverage(std::int32_t nPeriod, RuvAverageType Kind) {
  const std::int32_t nHere = m_pdbData->GetActualIndex();
  m_lstAuxiliar.clear();
  for (std::int32_t b = nHere - nPeriod + 1; b <= nHere; ++b) {
    double dValue = 0;
    // A bar that cannot be reached counts as 0, so the window still holds nPeriod values.
    if (m_pdbData->GoToIndex(b)) m_pdbData->GetValue(this, dValue);
    m_lstAuxiliar.push_back(dValue);
  }
  // StepAverage is called three times for one bar, so the cursor has to be back on it.
  m_pdbData->GoToIndex(nHere);
  TAverageCalcSGDB::CalcAverageList(m_lstAuxiliar, nPeriod, Kind, nullptr);
  return m_lstAuxiliar.empty() ? 0 : m_lstAuxiliar.back();
}

// The Welles and ADX smoothings are one formula; the Mirto average is the exponential one.
double TDruskCalcSGDB::StepAverage(std::int32_t nPeriod, RuvAverageType& Kind, double dPrevious) {
  using enum RuvAverageType;
  double dValue = 0;
  // The recursive kinds need the value at the cursor and the average before it. Arithmetic and
  // weighted averages are taken afresh from the window and leave dPrevious unused.
  switch (Kind) {
    case kaExponential:
    case kaMirto:
      m_pdbData->GetValue(this, dValue);
      return TAverageCalcSGDB::MovingExponential(dValue, nPeriod, dPrevious);
    case kaWelles:
    case kaADX: m_pdbData->GetValue(this, dValue); return TAverageCalcSGDB::MovingWelles(dValue, nPeriod, dPrevious);
    case kaArithmetic:
    case kaWeighted: return CalcWindowAverage(nPeriod, Kind);
    default: Kind = kaArithmetic; return CalcWindowAverage(nPeriod, Kind);
  }
}

// Every step starts from the averages stored for the bar before, so a bar that changes again starts from the same
// place each time.
std::int32_t TDruskCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!PeriodsValid()) {
    Empty();
    return -1;
  }
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t M = LargestPeriod();
  TDoubleListArray& lines = Lines();
  // The first value starts every average; an update that reaches it is a whole calculation.
  if (M >= nSize || lines[0].empty() || nStart - M + 1 < 1) {
    // With M at 20 a start at bar 19 lands here, since output 0 has no average before it; bar 20
    // is output 1 and can be stepped.
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t N = nSize + 1 - M;
  for (auto* list : {&lines[0], &lines[1], &m_lstAverageP1, &m_lstAverageP2}) {
    list->resize(static_cast<std::size_t>(N), 0);
  }
  // This list starts at the reference's own period, not at the largest, and so may be longer than
  // the others.
  m_lstAverageRef.resize(static_cast<std::size_t>(nSize + 1 - m_nPeriodRef), 0);
  TSerieCursorKeeper keep(*m_pdbData);
  if (nStart < 0 || !m_pdbData->GoToIndex(nStart)) return -1;
  std::int32_t nResult = -1;
  for (std::int32_t b = nStart; b < nSize; ++b) {
    m_pdbData->GoToIndex(b);
    const std::int32_t k = b - M + 1;
    const std::int32_t r = b - m_nPeriodRef + 1;
    // Both indices need a predecessor in their lists.
    if (k < 1 || k >= N || r < 1 || r >= std::ssize(m_lstAverageRef)) continue;
    const auto j = static_cast<std::size_t>(k);
    const auto q = static_cast<std::size_t>(r);
    const double dFirst = StepAverage(m_nPeriod1, m_kaType1, m_lstAverageP1[j - 1]);
    const double dSecond = StepAverage(m_nPeriod2, m_kaType2, m_lstAverageP2[j - 1]);
    const double dRef = StepAverage(m_nPeriodRef, m_kaTypeRef, m_lstAverageRef[q - 1]);
    m_lstAverageP1[j] = dFirst;
    m_lstAverageP2[j] = dSecond;
    m_lstAverageRef[q] = dRef;
    const double d0 = dFirst - dRef;
    const double d1 = dSecond - dRef;
    // The negated equality makes a NaN count as a change.
    if (!(lines[0][j] == d0) || !(lines[1][j] == d1)) {
      lines[0][j] = d0;
      lines[1][j] = d1;
      // The result is an index into the lines, not a bar of the series: with M at 20, bar 20 is 1.
      if (nResult < 0) nResult = k;
    }
  }
  return nResult;
}

}  // namespace velmar
