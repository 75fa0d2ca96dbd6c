/*
 * Turns each bar's close, high and low into one smoothed index value and carries everything
 * between bars in a single state struct. A full calculation seeds the lists with the first closes
 * and steps each later bar; an update puts back the copy of the state taken before the last bar
 * and steps on from there. Within a bar, BarStep sets the former state aside, appends the strength
 * value, runs SetupsStep, then LevelsStep, which reads its terminal flags, and averages last. That
 * order is binding, since each stage reads what the one before it left.
 */
#include "indicators/classic/hsi_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "indicators/framework/progress_steps.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

// The share of a new change that enters the running averages: K1, about 0.124, for the strength
// value, K2, about 0.242, for the position between the levels.
constexpr double K1 = (1.0 / 13) * 1.618;
constexpr double K2 = (1.0 / 13) * 3.1415;
constexpr std::int32_t c_nWarmUpBars = 14;
constexpr std::int32_t c_nFirstOutputBar = 51;

// Counts from the end, 1 being the newest; back must not exceed the size, or the unsigned index
// wraps.
double Last(const std::vector<double>& list, std::size_t back = 1) { return list[list.size() - back]; }

// The sum of the a + 1 items that end at i, over a; all of them when there are not that many.
double Avg(const std::vector<double>& list, std::int32_t i, std::int32_t a) {
  const auto count = static_cast<std::int32_t>(list.size());
  double sum = 0;
  if (a >= count - 1) {
    for (const double x : list) sum += x;
  } else {
    for (std::int32_t j = i - a; j <= i; ++j) sum += list[j];
  }
  return sum / a;
}

// A linearly weighted average that ends at i. With a = 5 the newest item weighs 5, the next 4 and
// so on down to 0 for the sixth, over 15.
double Wma(const std::vector<double>& list, std::int32_t i, std::int32_t a) {
  const auto count = static_cast<std::int32_t>(list.size());
  double sum = 0;
  if (a >= count - 1) {
    for (std::int32_t j = 0; j < count; ++j) sum += (count - j) * list[i - j];
    return sum / Round(count * (count - 1) / 2.0);
  }
  for (std::int32_t j = 0; j <= a; ++j) sum += (a - j) * list[i - j];
  return sum / Round(a * (a + 1) / 2.0);
}

// The window is n + 1 items, cut at the front of the list when a run is longer than what Trim
// left.
double MaxRS(const std::vector<double>& list, std::int32_t i, std::int32_t n) {
  return *std::max_element(list.begin() + (i - std::min(n, i)), list.begin() + i + 1);
}

double MinRS(const std::vector<double>& list, std::int32_t i, std::int32_t n) {
  return *std::min_element(list.begin() + (i - std::min(n, i)), list.begin() + i + 1);
}

}  // namespace

THsiCalcSGDB::THsiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itHSI, a_pdbData, std::move(lstParams), 1, 0, false) {
  SetCalcMaxMin(false);
}

THsiCalcSGDB::~THsiCalcSGDB() {
  if (m_pdbData) m_pdbData->RemoveNotifiable(this, true);
}

// The overbought and oversold halves mirror each other around 50: 69 and 31, 70 and 30, 51 and 49.
void THsiCalcSGDB::SetupsStep() {
  TState& s = m_State;
  const std::vector<double>& rs = s.m_lstRS;
  const double r1 = Last(rs);
  const double r2 = rs.size() >= 2 ? Last(rs, 2) : r1;
  const auto last = static_cast<std::int32_t>(rs.size()) - 1;
  // Runs.
  s.m_nObCount = r1 < 69 ? 0 : s.m_nObCount + 1;
  s.m_nOsCount = r1 <= 31 ? s.m_nOsCount + 1 : 0;
  // Setups.
  if (s.m_nObCount > 0) {
    s.m_fObLocalHigh = MaxRS(rs, last, s.m_nObCount);
    // With strengths 75, 72, 73 the last bar rises yet stays under the high of 75, which gives 1;
    // a following 76 lifts the high by more than 0.09 and gives 2.
    if (r2 <= r1 && r1 < s.m_fObLocalHigh) s.m_nPotentialCsOb = 1;
    if (s.m_nPotentialCsOb == 1 && s.m_fObLocalHigh > s.m_fLastLocalHigh + 0.09) s.m_nPotentialCsOb = 2;
  }
  if (s.m_nOsCount > 0) {
    s.m_fOsLocalLow = MinRS(rs, last, s.m_nOsCount);
    if (r1 <= r2 && r1 > s.m_fOsLocalLow) s.m_nPotentialCsOs = 1;
    if (s.m_nPotentialCsOs == 1 && s.m_fOsLocalLow < s.m_fLastLocalLow - 0.09) s.m_nPotentialCsOs = 2;
  }
  // A confirmation that is new at this bar records its level.
  if (s.m_bConfirmedCsOb && !s.m_bLastConfirmedCsOb) s.m_fObLastCSH = s.m_fLastLocalHigh;
  if (s.m_bConfirmedCsOs && !s.m_bLastConfirmedCsOs) s.m_fOsLastCSL = s.m_fLastLocalLow;
  // Only stage 1 confirms; a setup that has moved on to 2 does not.
  if (s.m_nPotentialCsOb == 1 && r2 >= 70 && r1 < 70) s.m_bConfCsOb = true;
  if (r2 <= 70 && r1 > 70) s.m_bConfCsOb = false;
  if (s.m_nPotentialCsOs == 1 && r2 <= 30 && r1 > 30) s.m_bConfCsOs = true;
  if (r2 >= 30 && r1 < 30) s.m_bConfCsOs = false;
  // Activation and invalidation.
  if (s.m_fObLastCSH > 0 && r1 < 51) s.m_bActiveCsOb = true;
  // A level of -501 means that no low is recorded, as 0 does for the highs.
  if (s.m_fOsLastCSL > -500 && r1 > 49) s.m_bActiveCsOs = true;
  if (r1 > s.m_fObLastCSH) s.m_fObLastCSH = 0;
  if (r1 < s.m_fOsLastCSL) s.m_fOsLastCSL = -501;
  // A level changes when it is recorded and when the strength breaks it; both restart the count
  // and end the setup.
  const bool bObChanged = s.m_fObLastCSH != s.m_fObPrevLastCSH;
  const bool bOsChanged = s.m_fOsLastCSL != s.m_fOsPrevLastCSL;
  if (bObChanged) s.m_nTCountOb = 0;
  if (bOsChanged) s.m_nTCountOs = 0;
  // Counting re-entries.
  if (s.m_bActiveCsOb && r2 <= 69.5 && r1 > 69.5) ++s.m_nTCountOb;
  if (s.m_bActiveCsOs && r2 >= 30.5 && r1 < 30.5) ++s.m_nTCountOs;
  // The active flags fall after the count, so a bar that breaks the level and crosses 69.5 or 30.5
  // at once is still counted.
  if (bOsChanged) s.m_bActiveCsOs = s.m_bConfCsOs = false;
  if (bObChanged) s.m_bActiveCsOb = s.m_bConfCsOb = false;
  if (s.m_bActiveCsOb && !s.m_bLastActiveCsOb) s.m_nTCountOb = 0;
  if (s.m_bActiveCsOs && !s.m_bLastActiveCsOs) s.m_nTCountOs = 0;
  // True for a single bar, the one on which the count goes from 0 to 1.
  s.m_bTerminalBull = s.m_nTCountOs == 1 && s.m_nLastTCountOs == 0;
  s.m_bTerminalBear = s.m_nTCountOb == 1 && s.m_nLastTCountOb == 0;
}

void THsiCalcSGDB::LevelsStep(double dValue, double dHigh, double dLow) {
  TState& s = m_State;
  s.m_fHighValue = dHigh;
  s.m_fLowValue = dLow;
  // With a high of 110 and a low of 100 this gives 116.18, and the line below gives 93.82.
  if (s.m_bTerminalBear) s.m_fSupport = dHigh + (dHigh - dLow) * 0.618;
  if (s.m_bTerminalBull) s.m_fResistance = dLow - (dHigh - dLow) * 0.618;
  std::vector<double>& p = s.m_lstPercentage;
  // Until both levels have been placed there is no position to take; a zero width is left out
  // because it divides.
  if (s.m_fSupport > 0 && s.m_fResistance > 0) {
    s.m_fWidth = std::abs(s.m_fResistance - s.m_fSupport);
    if (s.m_fWidth != 0) p.push_back((dValue - s.m_fResistance) / s.m_fWidth);
  }
  if (p.size() > 2) {
    // One or two bars outside the band move nothing. This bar's position is already stored, so
    // moved levels count from the next bar.
    if (Last(p) > 1.5 && Last(p, 2) > 1.5 && Last(p, 3) > 1.5) {
      s.m_fSupport = s.m_fResistance;
      s.m_fResistance += s.m_fWidth;
    } else if (Last(p) < -0.5 && Last(p, 2) < -0.5 && Last(p, 3) < -0.5) {
      s.m_fResistance = s.m_fSupport;
      s.m_fSupport -= s.m_fWidth;
    }
  }
  if (p.size() > 12) {
    if (p.size() == 14) {
      // The 13 changes between 14 positions add up to the last less the first, so their mean needs
      // only the two ends.
      s.m_var2 = (Last(p) - Last(p, 14)) / 13;
      s.m_var3 = Avg(p, static_cast<std::int32_t>(p.size()) - 2, 13);
    } else {
      s.m_var2 += ((Last(p) - Last(p, 2)) - s.m_var2) * K2;
      s.m_var3 += (std::abs(Last(p) - Last(p, 2)) - s.m_var3) * K2;
    }
  }
}

double THsiCalcSGDB::BarStep(double dValue, double dPrevious, double dHigh, double dLow) {
  TState& s = m_State;
  // These copies must come before anything below changes the state, as SetupsStep finds what is
  // new by comparing with them.
  s.m_fObPrevLastCSH = s.m_fObLastCSH;
  s.m_fOsPrevLastCSL = s.m_fOsLastCSL;
  s.m_fLastLocalHigh = s.m_fObLocalHigh;
  s.m_fLastLocalLow = s.m_fOsLocalLow;
  s.m_nLastTCountOb = s.m_nTCountOb;
  s.m_nLastTCountOs = s.m_nTCountOs;
  s.m_bLastConfirmedCsOb = s.m_bConfirmedCsOb;
  s.m_bLastConfirmedCsOs = s.m_bConfirmedCsOs;
  s.m_bLastActiveCsOb = s.m_bActiveCsOb;
  s.m_bLastActiveCsOs = s.m_bActiveCsOs;
  // Takes over the flag of the bar before, so a level is recorded one bar after the crossing that
  // confirmed it.
  s.m_bConfirmedCsOb = s.m_bConfCsOb;
  s.m_bConfirmedCsOs = s.m_bConfCsOs;
  // Looks at the previous strength, so a drop from 73 to 60 in one bar still finds its setup and
  // can confirm it.
  if (!s.m_lstRS.empty()) {
    if (Last(s.m_lstRS) < 69) s.m_nPotentialCsOb = 0;
    if (Last(s.m_lstRS) > 31) s.m_nPotentialCsOs = 0;
  }
  // The warm-up ends at bar 14, so the seed of bar 13 never applies.
  const double D = dValue - dPrevious;
  s.m_lastVar0 = s.m_var0;
  s.m_lastVar1 = s.m_var1;
  s.m_var0 = s.m_lastVar0 + (D - s.m_lastVar0) * K1;
  s.m_var1 = s.m_lastVar1 + (std::abs(D) - s.m_lastVar1) * K1;
  s.m_fLastClose = dPrevious;
  s.m_fClose = dValue;
  // Ranges from 0 to 100: when each change so far was a rise both averages are equal and it is
  // 100. Without any change it is 50.
  s.m_lstRS.push_back(s.m_var1 == 0 ? 50 : (s.m_var0 / s.m_var1 + 1) * 50);
  SetupsStep();
  LevelsStep(dValue, dHigh, dLow);
  s.m_fHsi = s.m_var3 == 0 ? 50 : (1 + 1.618 * s.m_var2 / s.m_var3) * 50;
  s.m_lstHsiValues.push_back(s.m_fHsi);
  return Wma(s.m_lstHsiValues, static_cast<std::int32_t>(s.m_lstHsiValues.size()) - 1, 5);
}

// A list that reaches 15 entries is cut to 10. The lengths steer LevelsStep and bound the windows,
// so another size would change the results.
void THsiCalcSGDB::Trim() {
  for (auto* list : {&m_State.m_lstRS, &m_State.m_lstPercentage, &m_State.m_lstHsiValues}) {
    if (list->size() > 14) list->erase(list->begin(), list->begin() + 5);
  }
}

std::int32_t THsiCalcSGDB::StepBars(std::int32_t nFrom, bool bFull) {
  const std::int32_t s = m_pdbData->GetSize();
  std::vector<double>& line = Lines()[0];
  line.resize(static_cast<std::size_t>(std::max(s - c_nFirstOutputBar, 0)), 0);
  // Reading starts one bar early to give the first bar its previous close, hence k starts at 1.
  const auto values = ReadValues(*m_pdbData, {bar::Close, bar::High, bar::Low}, nFrom - 1, s);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t b = nFrom, k = 1; b < s; ++b, ++k) {
    // The copy is taken before the last bar is stepped, so that the bar can be stepped again when
    // its prices change.
    if (b == s - 1) {
      m_SavedState = m_State;
      m_nSavedBar = b;
    }
    m_State.m_nBarIndex = b;
    const double output = BarStep(values[0][k], values[0][k - 1], values[1][k], values[2][k]);
    if (b >= c_nFirstOutputBar) changes.Write(0, b - c_nFirstOutputBar, output);
    Trim();
    m_State.m_nSGDBsize = s;
    m_State.m_nBarIndex = b + 1;
    progress.Report(b + 1, s);
  }
  return changes.Result();
}

void THsiCalcSGDB::CreateIndicatorValues() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  m_State = TState{};
  m_nSavedBar = -1;
  Lines()[0].clear();
  if (s <= 12) return NotificaProgress(100);
  const std::vector<double> warmUp = ReadValues(*m_pdbData, bar::Close, 0, c_nWarmUpBars);
  // The closes themselves fill both lists here; trimming removes the last of them after bar 24,
  // ahead of the first output at bar 51.
  for (const double value : warmUp) {
    m_State.m_fLevelClose = value;
    m_State.m_lstRS.push_back(value);
    m_State.m_lstHsiValues.push_back(value);
    ++m_State.m_nBarIndex;
  }
  Trim();
  if (s > c_nWarmUpBars) StepBars(c_nWarmUpBars, true);
  NotificaProgress(100);
}

// A change at the last stepped bar or later restores the state before it and steps on; an earlier one starts over.
std::int32_t THsiCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (Lines()[0].empty() || m_nSavedBar < c_nWarmUpBars || nStart < m_nSavedBar) {
    CreateIndicatorValues();
    return 0;
  }
  m_State = m_SavedState;
  return StepBars(m_nSavedBar, false);
}

}  // namespace velmar
