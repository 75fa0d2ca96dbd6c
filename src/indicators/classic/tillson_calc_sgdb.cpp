/*
 * Computes a smoothed average of the close by passing it through six chained exponential averages
 * and combining the last four. The full calculation seeds the chain with a mean, then walks the
 * bars and stores the chain's state beside each output entry. An update resumes from the state
 * stored just before the changed bar, so the line and the stored states must keep the same length
 * and alignment. Both paths move the series cursor as they read.
 */
#include "indicators/classic/tillson_calc_sgdb.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {
namespace {

// The seed, the full pass and the update must all read the same kind of value, or a resumed chain
// would not match a full one.
constexpr TSerieValueType c_vtClose = 0;

}  // namespace

TTillsonMACalcSGDB::TTillsonMACalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itTillsonMA, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TTillsonMACalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                   std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

void TTillsonMACalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("sFactor")) m_dFactor = p->AsDouble();
}

// Advances the state in place, so calls must follow the order of the bars. Each average reads the
// new value of the one before it, which fixes the order of the updates.
double TTillsonMACalcSGDB::Step(TTillsonAverages& e, double c) const {
  const std::int32_t n = m_nPeriod;
  e.dEma1 = TAverageCalcSGDB::MovingExponential(c, n, e.dEma1);
  e.dEma2 = TAverageCalcSGDB::MovingExponential(e.dEma1, n, e.dEma2);
  e.dEma3 = TAverageCalcSGDB::MovingExponential(e.dEma2, n, e.dEma3);
  e.dEma4 = TAverageCalcSGDB::MovingExponential(e.dEma3, n, e.dEma4);
  e.dEma5 = TAverageCalcSGDB::MovingExponential(e.dEma4, n, e.dEma5);
  e.dEma6 = TAverageCalcSGDB::MovingExponential(e.dEma5, n, e.dEma6);
  // The four coefficients add up to 1 for any factor, so a constant price is reproduced. For a
  // factor of 1 they are -1, 6, -12 and 8; for 0 only the third average remains.
  const double a = m_dFactor;
  const double b = a * a * a;
  const double t6 = -b * e.dEma6;
  const double t5 = (3 * a * a + 3 * b) * e.dEma5;
  const double t4 = (-6 * a * a - 3 * a - 3 * b) * e.dEma4;
  const double t3 = (1 + 3 * a + 3 * a * a + b) * e.dEma3;
  return t6 + t5 + t4 + t3;
}

// A period below 1 has no chain: no line.
void TTillsonMACalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t n = m_nPeriod;
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (!m_pdbData || n < 1 || n >= nValid) {
    line.clear();
    m_lstLastEma.clear();
    return NotificaProgress(100);
  }
  const auto nLength = static_cast<std::size_t>(nValid - n);
  line.assign(nLength, 0);
  m_lstLastEma.assign(nLength, {});
  // The entries cover the last nLength bars. With 100 bars, 90 of them valid, and n = 10, there
  // are 80 entries and entry 0 belongs to bar 20.
  const std::int32_t nFirstBar = m_pdbData->GetSize() - static_cast<std::int32_t>(nLength);
  m_pdbData->GoToIndex(nFirstBar);
  double dSum = 0;
  std::int32_t nTaken = 0;
  // The body runs before the test, so nTaken is at least 1 and the division below is defined. If
  // the series ends early, the mean covers the closes there are.
  do {
    dSum += m_pdbData->GetValueByType(c_vtClose);
    ++nTaken;
  } while (nTaken < n && m_pdbData->Next());
  const double dSeed = dSum / nTaken;
  TTillsonAverages state{dSeed, dSeed, dSeed, dSeed, dSeed, dSeed};
  TProgressSteps progress(this, 0, 100);
  // Taking the seed moved the cursor; the chain starts again at the first bar of the line, whose
  // close thus counts in the seed and in the first step.
  m_pdbData->GoToIndex(nFirstBar);
  for (std::size_t i = 0; i < nLength; ++i) {
    line[i] = Step(state, m_pdbData->GetValueByType(c_vtClose));
    m_lstLastEma[i] = state;
    progress.Report(static_cast<double>(i + 1), static_cast<double>(nLength));
    if (!m_pdbData->Next()) break;
  }
  NotificaProgress(100);
}

// The chain goes on from the state kept at the entry before the first changed bar. A change among the closes of the
// seed (which grows with the series until it holds n closes) changes every entry: a full calculation.
std::int32_t TTillsonMACalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t n = m_nPeriod;
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t nLength = nValid - n;
  // The entry of bar nStart, by the same alignment as in the full calculation: with 100 bars, 90
  // valid, n = 10 and nStart = 99, i0 is 79, the last of 80 entries.
  const std::int32_t i0 = nValid + nStart - n - nSize;
  const auto nKept = static_cast<std::int32_t>(m_lstLastEma.size());
  // i0 < n means that the changed bar is one of the seed's. i0 may equal nKept, which appends
  // after the last kept state; beyond that there is no state to resume from.
  if (!m_pdbData || n < 1 || n + 1 >= nValid || nStart < n || i0 < n || i0 >= nLength || i0 > nKept || line.empty()) {
    CreateIndicatorValues();
    return 0;
  }
  line.resize(static_cast<std::size_t>(nLength), 0);
  m_lstLastEma.resize(static_cast<std::size_t>(nLength));
  // The index cannot fall below 0, since i0 is at least n and n at least 1.
  TTillsonAverages state = m_lstLastEma[static_cast<std::size_t>(i0) - 1];
  std::int32_t nFirst = -1;
  m_pdbData->GoToIndex(nStart);
  for (std::int32_t i = i0; i < nLength; ++i) {
    const double dValue = Step(state, m_pdbData->GetValueByType(c_vtClose));
    double& dStored = line[static_cast<std::size_t>(i)];
    if (dStored != dValue) {
      dStored = dValue;
      if (nFirst < 0) nFirst = i;
    }
    // The state is stored even where the output compares equal, because a later update may start
    // from it.
    m_lstLastEma[static_cast<std::size_t>(i)] = state;
    if (!m_pdbData->Next()) break;
  }
  // The first entry whose value differs, or -1 when the recalculation changed nothing.
  return nFirst;
}

}  // namespace velmar
