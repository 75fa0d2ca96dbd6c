#include "indicators/classic/keltner_atr_calc_sgdb.h"

#include <cmath>

#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {
namespace {

ParamArray TrueRangeParams(std::int32_t nSmoothPeriod, RuvAverageType Kind) {
  return {
      ParamRec{.Name = "nSmoothPeriod", .ParamType = TLanguageDataType::dtInteger, .Value = nSmoothPeriod},
      ParamRec{.Name = "kaType", .ParamType = TLanguageDataType::dtInteger, .Value = static_cast<std::int64_t>(Kind)}};
}

// The true range of the bar under the shared cursor, when the sub-calculator has one there.
bool TrueRangeAt(TCalcIndicatorData* TR, TCustomCalcSGDB* Sender, double& dValue) {
  // A null sub-calculator counts as having no value, so the loops need no test of their own.
  return TR && TR->GetValue(Sender, dValue);
}

}  // namespace

// Keltner channel.

TKeltnerCalcSGDB::TKeltnerCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TAverageCalcSGDB(nID, IndicatorType::itKeltner, a_pdbData, std::move(lstParams), 2, 2) {
  SetDoubleValued(true);
}

void TKeltnerCalcSGDB::LoadParams() {
  TAverageCalcSGDB::LoadParams();
  if (const ParamRec* p = FindParam("sKeltnerMult")) m_dMult = p->AsDouble();
  // The period and the kind of average go into the request, so the base class has to load its
  // parameters before this.
  m_TR = RequestSubCalculator(IndicatorType::itTR, TrueRangeParams(m_nDays, m_kaType));
}

// The true range has no value on the average's first bar: entry 0 repeats entry 1's.
void TKeltnerCalcSGDB::CreateIndicatorValues() {
  if (!m_TR) {
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  TAverageCalcSGDB::CreateIndicatorValues();
  const std::vector<double>& average = Lines()[0];
  std::vector<double>& range = Lines()[1];
  range.assign(average.size(), 0);
  m_pdbData->PriorAll();
  // Moves to the first bar that has a true range: with 100 bars and 99 true ranges, one step from
  // the start.
  m_pdbData->NextN(m_pdbData->GetSize() - m_TR->GetValidSize());
  double t = 0;
  // The cursor stays here, so the first pass of the loop reads the same bar again for entry 1.
  if (!range.empty() && TrueRangeAt(m_TR, this, t)) range[0] = t;
  TProgressSteps progress(this, 0, 50);
  for (std::size_t i = 1; i < range.size(); ++i) {
    if (TrueRangeAt(m_TR, this, t)) range[i] = t;
    m_pdbData->Next();
    progress.Report(static_cast<double>(i), static_cast<double>(range.size()));
  }
  NotificaProgress(100);
}

std::int32_t TKeltnerCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const auto full = [this] {
    CreateIndicatorValues();
    return 0;
  };
  if (!m_TR || m_TR->GetValidSize() <= m_nDays + m_nParentOffset + 1) return full();
  const std::int32_t nSize = m_pdbData->GetSize();
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // The entry of bar nStart in the average. With 100 bars, 98 of them valid, a period of 20, no
  // parent offset and nStart 99, e is 99 - 100 + 98 - 20 + 1 = 78.
  const std::int32_t e = nStart - nSize + nValid - std::max(m_nDays, 1) - m_nParentOffset + 1;
  // A change that reaches entry 0 needs its special rule, which only the full calculation has.
  if (e <= 0) return full();
  std::int32_t r = TAverageCalcSGDB::CreateIndicatorValuesRT(nStart);
  // An average without its ranges cannot be patched from e on, since the entries before e would
  // have no range either.
  if (Lines()[1].empty() && !Lines()[0].empty()) return full();
  const auto nLength = Lines()[0].size();
  if (static_cast<std::size_t>(e) >= nLength) return r;
  TLineTail range(Lines()[1], nLength);
  m_pdbData->PriorAll();
  m_pdbData->NextN(nStart - nSize + nValid);
  for (std::int32_t i = e; i < range.Size(); ++i) {
    double t = 0;
    if (TrueRangeAt(m_TR, this, t)) range.Write(i, t);
    m_pdbData->Next();
  }
  const std::int32_t nRange = range.Result();
  // A negative result means no change, so it must not win the minimum: -1 and 80 give 80, while 79
  // and 80 give 79.
  if (nRange >= 0) r = r < 0 ? nRange : std::min(r, nRange);
  return r;
}

bool TKeltnerCalcSGDB::GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_dValue1, double& a_dValue2) {
  double mid = 0;
  double atr = 0;
  if (!TCalcIndicatorData::GetDoubleValue(Sender, mid, atr)) {
    a_dValue1 = a_dValue2 = 0;
    return false;
  }
  // An average of 50, a true range of 2 and a multiple of 1.5 give bands at 53 and 47.
  a_dValue1 = mid + m_dMult * atr;
  a_dValue2 = mid - m_dMult * atr;
  return true;
}

bool TKeltnerCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  if (!MoveReferenceTo(nPos)) return false;
  double upper = 0;
  double lower = 0;
  // The average is read through the base class, because this class's GetDoubleValue gives the
  // bands and not the stored lines.
  if (nItemIndex == 2) {
    if (!TCalcIndicatorData::GetValue(nullptr, dValue)) return dValue = 0, false;
    return true;
  }
  if (!GetDoubleValue(nullptr, upper, lower)) return false;
  dValue = nItemIndex == 0 ? upper : lower;
  return true;
}

// ATR trailing stop.

TATRCalcSGDB::TATRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TAverageCalcSGDB(nID, IndicatorType::itATR, a_pdbData, std::move(lstParams), 2, 1) {}

void TATRCalcSGDB::LoadParams() {
  TAverageCalcSGDB::LoadParams();
  if (const ParamRec* p = FindParam("sDevs")) m_dDevs = p->AsDouble();
  // Replaces the period the base class loaded, and comes before the request so that the true range
  // is smoothed over the same period.
  if (const ParamRec* p = FindParam("nSmoothPeriod")) m_nDays = p->AsInteger();
  m_TR = RequestSubCalculator(IndicatorType::itTR, TrueRangeParams(m_nDays, m_kaType));
  // Both calculations go through this pointer even when they only clear the lines, so LoadParams
  // must come before them.
  m_arAboveATR = &Lines()[1];
}

// Without a true range the distance is 0, which puts a fresh stop on the close itself.
double TATRCalcSGDB::TrueRangeAtCursor() {
  double t = 0;
  return TrueRangeAt(m_TR, this, t) ? t : 0;
}

// Long while the close stays above the stop: the stop only rises; short below it: it only falls. A crossing starts
// the new side afresh at the close less (or plus) k true ranges.
void TATRCalcSGDB::StopAt(std::size_t i, double v, double t, double& dStop, double& dAbove) const {
  const double k = m_dDevs;
  // The first entry has no predecessor to compare with, so it starts on the long side.
  if (i == 0) {
    dStop = v - k * t;
    dAbove = 0;
    return;
  }
  const double dPrior = Values()[0][i - 1];
  const double dPriorAbove = (*m_arAboveATR)[i - 1];
  // A close equal to the stop takes the short side. With k = 3 and t = 2, a long stop of 94 and a
  // close of 101 give max(94, 95) = 95. A close of 93 then crosses it and gives 93 + 6 = 99 above
  // the price; a close of 95 keeps min(99, 101) = 99, and a close of 100 crosses back to 94.
  if (!(v <= dPrior)) {
    dStop = dPriorAbove != 0 ? v - k * t : std::max(dPrior, v - k * t);
    dAbove = 0;
  } else {
    dStop = dPriorAbove != 1 ? v + k * t : std::min(dPrior, v + k * t);
    dAbove = 1;
  }
}

void TATRCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& stops = Lines()[0];
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (!m_pdbData || !m_TR || m_nDays < 0 || m_nDays >= nValid) {
    stops.clear();
    m_arAboveATR->clear();
    return NotificaProgress(100);
  }
  // Entry i belongs to valid bar m_nDays + i: 100 valid bars and a period of 14 give 86 entries.
  const auto nLength = static_cast<std::size_t>(nValid - m_nDays);
  stops.assign(nLength, 0);
  m_arAboveATR->assign(nLength, 0);
  m_pdbData->PriorAll();
  m_pdbData->NextN(m_pdbData->GetSize() - nValid + m_nDays);
  TProgressSteps progress(this, 0, 100);
  for (std::size_t i = 0; i < nLength; ++i) {
    double v = 0;
    m_pdbData->GetValue(this, v);
    // StopAt reads only entry i - 1, so it can write straight into entry i as long as the entries
    // are filled in ascending order.
    StopAt(i, v, TrueRangeAtCursor(), stops[i], (*m_arAboveATR)[i]);
    m_pdbData->Next();
    progress.Report(static_cast<double>(i), static_cast<double>(nLength));
  }
  NotificaProgress(100);
}

std::int32_t TATRCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t e = nStart + nValid - nSize - m_nDays;
  std::vector<double>& stops = Lines()[0];
  // Entry 0 is a seed and later entries need their predecessor, so an update must begin at 1 or
  // later and at most one past the stored end.
  if (!m_pdbData || !m_TR || m_nDays + 2 >= nValid || e <= 0 || e > std::ssize(stops)) {
    CreateIndicatorValues();
    return 0;
  }
  const auto nLength = static_cast<std::size_t>(nValid - m_nDays);
  TLineChanges changes(Lines());
  stops.resize(nLength, 0);
  m_arAboveATR->resize(nLength, 0);
  if (static_cast<std::size_t>(e) >= nLength) return -1;
  m_pdbData->GoToIndex(nStart);
  for (auto i = static_cast<std::size_t>(e); i < nLength; ++i) {
    double v = 0;
    m_pdbData->GetValue(this, v);
    double dStop = 0;
    double dAbove = 0;
    StopAt(i, v, TrueRangeAtCursor(), dStop, dAbove);
    // The next pass reads this stop and side back from the lines, so both are written before the
    // cursor moves.
    changes.Write(0, static_cast<std::int32_t>(i), dStop);
    changes.Write(1, static_cast<std::int32_t>(i), dAbove);
    m_pdbData->Next();
  }
  return changes.Result();
}

std::int32_t TATRCalcSGDB::IndexAtCursor() {
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  // The limit holds the index to the last entry, and as the readers subtract one more, 86 entries
  // yield at most entry 84.
  return std::min(GetActualValueIndex(0), nCount - 1);
}

bool TATRCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  a_dValue = 0;
  if (Lines()[0].empty()) return false;
  const std::int32_t i = IndexAtCursor() - OffSet();
  if (i < 1) return false;
  a_dValue = Lines()[0][static_cast<std::size_t>(i) - 1];
  return true;
}

bool TATRCalcSGDB::GetIsAbove(const TCustomCalcSGDB*, bool& a_bResult) {
  a_bResult = true;
  if (Lines()[0].empty()) return false;
  const std::int32_t i = IndexAtCursor();
  if (i < 1 || i - 1 >= std::ssize(*m_arAboveATR)) return false;
  a_bResult = std::lround((*m_arAboveATR)[static_cast<std::size_t>(i) - 1]) != 0;
  return true;
}

bool TATRCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  if (!MoveReferenceTo(nPos)) return false;
  if (nItemIndex == 1) {
    bool bAbove = false;
    // GetIsAbove sets its result to true when it fails, so its return value is tested too; an
    // unknown side reads as 0, and the call still succeeds.
    dValue = GetIsAbove(nullptr, bAbove) && bAbove ? 1.0 : 0.0;
    return true;
  }
  return GetValue(nullptr, dValue);
}

}  // namespace velmar
