/*
 * Keeps a ladder of Nerav lines with a 4-value trigger for each, and shows or hides six of its
 * levels, each as two lines, by the order of the levels and of their distances from the trigger.
 * The SAR takes its ladder from Nerav calculators or builds it from a smoothed Vessak series; the
 * super SAR judges one ladder but shows the values of two further sets of calculators. Within a
 * bar the flags need the ladder and the lines need the flags, so each pass keeps that order. A
 * realtime pass must resize the ladder first, since StepLevel ignores bars outside its lists.
 */
#include "indicators/partner/nerav_sar_calc_sgdb.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"
#include "logging/silent_error.h"

namespace velmar {

using enum IndicatorType;

namespace {

// Marks a level or slot without a value; 0 would not do, as it is a possible distance from the
// trigger.
constexpr double c_dNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t c_nTriggerPeriod = 4;
// The values lost by the three smoothings in BuildVessakLadder. Each drops its slow period less
// one: the intervals 1, 1 and 2 have slow periods of 4, 4 and 8, so 3 + 3 + 7 = 13.
constexpr std::int32_t c_nFractalLoss = 13;
constexpr std::size_t c_nShown = 6;  // levels 3 to 8 have lines
constexpr std::size_t c_nFirstShown = 3;

// Looks for a neighbouring pair that is not strictly falling: 3, 2, 1 passes, and 3, 3, 1 does
// not. A NaN fails its comparison and so makes the answer false, here and in Increasing.
bool Decreasing(std::initializer_list<double> Values) {
  return std::ranges::adjacent_find(Values, [](double a, double b) { return !(a > b); }) == Values.end();
}
bool Increasing(std::initializer_list<double> Values) {
  return std::ranges::adjacent_find(Values, [](double a, double b) { return !(a < b); }) == Values.end();
}
bool Numbers(std::initializer_list<double> Values) {
  return std::ranges::none_of(Values, [](double v) { return std::isnan(v); });
}

// An nVType of -1 counts as not given in TNeravCalcSGDB::LoadParams, which then leaves the type
// out of its averages' request.
ParamArray NeravParams(std::int32_t n, std::int32_t nVType) {
  return {IntegerParam("nPeriod", n), IntegerParam("nVType", nVType)};
}

}  // namespace

// The ladder.

double TNeravLadder::At(const std::vector<double>& List, std::int32_t nValid, std::int32_t i) {
  const std::int32_t p = Position(List, nValid, i);
  return p >= 0 && p < std::ssize(List) ? List[p] : c_dNaN;
}

// A slot is a level's distance from its trigger, and NaN if either is missing at the bar. The
// trigger starts three values after its level, so a level's first three bars have no slot. Slot 0
// is not filled, and neither flag routine reads it.
void TNeravLadder::FillSlots(std::int32_t nValid, std::int32_t i) {
  for (std::size_t k = 1; k < c_nLevels; ++k) arSlots[k] = At(arNeravs[k], nValid, i) - At(arTriggers[k], nValid, i);
}

void TNeravLadder::ClearSlots() { arSlots.fill(c_dNaN); }

void TNeravLadder::MakeTriggers() {
  for (std::size_t k = 0; k < c_nLevels; ++k) {
    arTriggers[k] = arNeravs[k];
    TAverageCalcSGDB::CalcAverageList(arTriggers[k], c_nTriggerPeriod, RuvAverageType::kaExponential, nullptr);
  }
}

// Each list takes values from the bar where its calculator first has one, so the lists differ in
// length. The calculators are called without a test, hence Ready() has to hold before.
void TNeravLadder::Fill(TCustomCalcSGDB& Serie, const TCustomCalcSGDB* Sender,
                        const std::vector<TCalcIndicatorData*>& Neravs) {
  const std::int32_t nValid = std::max(Serie.GetValidSize(), 0);
  for (auto& list : arNeravs) list.clear();
  {
    const TCursorGuard guard(&Serie);
    Serie.PriorAll();
    for (std::int32_t i = 0; i < nValid; ++i) {
      for (std::size_t k = 0; k < c_nLevels; ++k) {
        double value = 0;
        if (Neravs[k]->GetValue(Sender, value)) arNeravs[k].push_back(value);
      }
      if (!Serie.Next()) break;
    }
  }
  MakeTriggers();
}

// Writes one value and the trigger that follows from it. The lists must already have room for the
// bar, or nothing happens, and bars must come in rising order because a trigger builds on the one
// before it.
void TNeravLadder::StepLevel(std::size_t k, std::int32_t nValid, std::int32_t i, double dValue) {
  std::vector<double>& neravs = arNeravs[k];
  std::vector<double>& triggers = arTriggers[k];
  const std::int32_t p = Position(neravs, nValid, i);
  if (p < 0 || p >= std::ssize(neravs)) return;
  neravs[p] = dValue;
  const std::int32_t t = p - (c_nTriggerPeriod - 1);
  if (t < 0 || t >= std::ssize(triggers)) return;
  // The first trigger is the plain mean of the first four values, as there is none before it to
  // step from. Position 3 gives t = 0 and this mean; position 5 gives t = 2 and steps from
  // triggers[1].
  if (t == 0) {
    double sum = 0;
    for (std::int32_t j = 0; j < c_nTriggerPeriod; ++j) sum += neravs[j];
    triggers[0] = sum / c_nTriggerPeriod;
  } else {
    triggers[t] = TAverageCalcSGDB::MovingExponential(dValue, c_nTriggerPeriod, triggers[t - 1]);
  }
}

// The SAR.

TNeravSarCalcSGDB::TNeravSarCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                     std::int32_t nIndicators)
    : TSmoothedUpdateCalc(nID, itNeravSar, a_pdbData, std::move(lstParams), nIndicators, 4, false) {}

// The variant is the factory's type; an "itType" that names the other one is ignored, so that the passes read what
// was requested.
void TNeravSarCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nFractal")) m_nFractal = p->AsInteger();
  m_lstCloseNeravs.clear();
  // The Vessak variant builds its levels itself, so it requests no Nerav calculators and leaves
  // their list empty.
  if (IsVessak()) {
    m_Vessak = RequestSubCalculator(itVessak, {IntegerParam("nPeriod", m_nFractal)});
    return;
  }
  for (const std::int32_t n : NeravSarPeriods)
    m_lstCloseNeravs.push_back(RequestSubCalculator(itNerav, NeravParams(n, -1)));
}

std::vector<TCustomCalcSGDB*> TNeravSarCalcSGDB::Sources() const {
  if (IsVessak()) return {m_Vessak};
  return {m_lstCloseNeravs.begin(), m_lstCloseNeravs.end()};
}

// Guards the unchecked accesses of the passes. The Vessak variant needs a thirteenth line, index
// 12, for the smoothed series itself; the other needs one calculator for each level and none
// missing.
bool TNeravSarCalcSGDB::Ready() const {
  if (!m_pdbData) return false;
  if (IsVessak()) return m_Vessak != nullptr && Values().size() > 2 * c_nShown;
  return m_lstCloseNeravs.size() == TNeravLadder::c_nLevels && std::ranges::count(m_lstCloseNeravs, nullptr) == 0;
}

// The slots are all filled first; a position outside a list is reported and leaves that level's flags as they were.
void TNeravSarCalcSGDB::CalculateBooleanLogic(std::int32_t nBar) {
  const std::int32_t nValid = m_pdbData->GetValidSize();
  m_Ladder.FillSlots(nValid, nBar);
  const auto& R = m_Ladder.arSlots;
  const auto& lists = m_Ladder.arNeravs;
  for (std::size_t v = 0; v < TNeravLadder::c_nLevels; ++v) {
    // Done before the skip below, so these flags follow the bar even while level v has no value
    // yet. A missing slot clears both.
    if (v >= 5) {
      const bool bNumbers = Numbers({R[v - 2], R[v - 1], R[v]});
      m_Flags.arOscFall[v] = bNumbers && Decreasing({R[v - 2], R[v - 1], R[v]});
      m_Flags.arOscRise[v] = bNumbers && Increasing({R[v - 2], R[v - 1], R[v]});
    }
    // Levels under 3 lack the three shorter neighbours the test compares. A level's first bar is
    // passed over too: with 100 valid bars and 29 values, bars 0 to 71 are skipped and bar 72 is
    // the first judged.
    if (v < 3 || nBar <= nValid - std::ssize(lists[v])) continue;
    const auto position = [&](std::size_t k) { return TNeravLadder::Position(lists[k], nValid, nBar); };
    const bool bInside = std::ranges::all_of(std::array{v, v - 1, v - 2, v - 3}, [&](std::size_t k) {
      const std::int32_t p = position(k);
      return p >= 0 && p < std::ssize(lists[k]);
    });
    if (!bInside) {
      TExceptionObject::SilentException(
          this, fmt::format("TNeravSarCalcSGDB.CalculateBooleanLogic: nIndex2={} LengtharNeravUp={} "
                            "LengtharNeravDn={} LengtharNeravUpFour={} LengtharNeravDnFour={} Lengthm_arNeravs={} "
                            "nIndex={} nDesloc={} nDesloc2={}",
                            v, c_nShown, c_nShown, c_nShown, c_nShown, TNeravLadder::c_nLevels, nBar,
                            nValid - std::ssize(lists[v]), nValid - std::ssize(lists[v - 2])));
      continue;
    }
    const auto M = [&](std::size_t k) { return lists[k][position(k)]; };
    // Slot v + 2 is read up to level 6; from level 7 on the order of the lines decides alone, as
    // that index would pass level 8.
    const bool bOscillators = v >= 7 || Numbers({R[v], R[v + 2]});
    // Values of 12, 11 and 10 at levels v - 2 to v, with slot v at 0.5 and slot v + 2 at 0.2, set
    // the up flag; 13 at level v - 3 sets the four-level flag too. The down flags mirror this with
    // both orders reversed.
    m_Flags.arNeravUp[v] = Decreasing({M(v - 2), M(v - 1), M(v)}) && (v >= 7 || (bOscillators && R[v + 2] < R[v]));
    m_Flags.arNeravDn[v] = Increasing({M(v - 2), M(v - 1), M(v)}) && (v >= 7 || (bOscillators && R[v + 2] > R[v]));
    m_Flags.arNeravUpFour[v] = m_Flags.arNeravUp[v] && M(v - 3) > M(v - 2);
    m_Flags.arNeravDnFour[v] = m_Flags.arNeravDn[v] && M(v - 3) < M(v - 2);
  }
}

// A line needs a reason to show and none to hide. The reason is its level's stack flag or, for i
// up to 3, oscillators turning the other way two levels up; oscillators running along with it one
// level up hide it. For i = 2 that means level 5, against[7] and along[6].
bool TNeravSarCalcSGDB::IsLineShown(std::size_t i, bool bRising) const {
  const std::size_t L = i + c_nFirstShown;
  const auto& stack = bRising ? m_Flags.arNeravUp : m_Flags.arNeravDn;
  const auto& four = bRising ? m_Flags.arNeravUpFour : m_Flags.arNeravDnFour;
  const auto& against = bRising ? m_Flags.arOscFall : m_Flags.arOscRise;  // the oscillators turning the other way
  const auto& along = bRising ? m_Flags.arOscRise : m_Flags.arOscFall;
  const bool bStack = stack[L] || four[L] || (i <= 3 && against[L + 2]);
  // Oscillator flags start at level 5, so i = 0, whose next level is 4, looks at 5 instead. For i
  // = 5 there is no next level with a line, and nothing hides it.
  const bool bFree = i == 5 || (i == 0 && !along[5]) || (i >= 1 && i <= 4 && !along[L + 1]);
  return bStack && bFree;
}

// Writes one level into both its lines, rising at i and falling at 6 + i; a hidden line gets 0.
// The two are judged apart. With bChanged the write goes through StoreChanged, which can then set
// nFirst for the realtime pass; the full walk has no use for that and writes directly.
void TNeravSarCalcSGDB::WriteLevel(std::size_t i, std::int32_t p, double dValue, bool bChanged, std::int32_t& nFirst) {
  TDoubleListArray& lines = Lines();
  for (const bool bRising : {true, false}) {
    std::vector<double>& line = lines[bRising ? i : c_nShown + i];
    if (p < 0 || p >= std::ssize(line)) continue;
    const double value = IsLineShown(i, bRising) ? dValue : 0;
    if (bChanged) {
      StoreChanged(line, p, value, nFirst);
    } else {
      line[p] = value;
    }
  }
}

void TNeravSarCalcSGDB::BuildVessakLadder() {
  const std::int32_t nValid = m_pdbData->GetValidSize();
  std::vector<double>& fractal = m_arVessakFractal;
  fractal.clear();
  {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    do {
      double value = 0;
      if (m_Vessak->GetValue(this, value)) fractal.push_back(value);
    } while (std::ssize(fractal) < nValid && m_pdbData->Next());
  }
  // Three smoothings in a row, each working on the output of the one before, so their order and
  // their states must match the chain in UpdateVessak.
  TNeravCalcSGDB::CalcNeravList(fractal, 1, m_arLastAvgFirstVF);
  TNeravCalcSGDB::CalcNeravList(fractal, 1, m_arLastAvgSecondVF);
  TNeravCalcSGDB::CalcNeravList(fractal, 2, m_arLastAvgThirdVF);
  // Realtime steps need the averages at the last two values of each smoothing, and CalcNeravList
  // supplies both pairs only from two results on. A single level with fewer keeps m_bSeeded false,
  // and each update then computes everything.
  m_bSeeded = fractal.size() >= 2;
  for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
    m_Ladder.arNeravs[k] = fractal;
    TNeravCalcSGDB::CalcNeravList(m_Ladder.arNeravs[k], NeravSarPeriods[k], m_arLastAvgs[k]);
    m_bSeeded = m_bSeeded && m_Ladder.arNeravs[k].size() >= 2;
  }
  // The triggers are averages of the levels, so all levels must be complete first.
  m_Ladder.MakeTriggers();
  Lines()[2 * c_nShown] = fractal;
}

// Bars before a level's first value are left out of its lines.
void TNeravSarCalcSGDB::FullWalk() {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // Flags carry over from bar to bar wherever CalculateBooleanLogic skips a level, so the walk has
  // to begin with none set.
  m_Flags = {};
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  const auto c = static_cast<std::int32_t>(lines[0].size());
  TProgressSteps progress(this, 0, 50);
  std::int32_t nIgnored = -1;
  for (std::int32_t p = 0; p < nValid; ++p) {
    CalculateBooleanLogic(p);
    for (std::size_t i = 0; i < c_nShown; ++i) {
      const std::size_t L = i + c_nFirstShown;
      const std::int32_t nOffset = nValid - static_cast<std::int32_t>(lines[i].size());
      if (p < nOffset) continue;
      double value = 0;
      if (IsVessak()) {
        value = TNeravLadder::At(m_Ladder.arNeravs[L], nValid, p);
      } else if (!m_lstCloseNeravs[L]->GetValue(this, value)) {
        continue;
      }
      WriteLevel(i, p - nOffset, value, false, nIgnored);
    }
    progress.Report(p, c < 2 ? 1 : c);
    if (!m_pdbData->Next()) break;
  }
}

void TNeravSarCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  if (!Ready()) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  const std::int32_t nValid = m_pdbData->GetValidSize();
  if (nValid <= 0) return;
  // The watch is started again on a full pass, so that later updates are measured against the
  // sources as they are now.
  m_WarmUps.Start(0, m_pdbData, Sources());
  if (IsVessak()) {
    BuildVessakLadder();
  } else {
    m_Ladder.Fill(*m_pdbData, this, m_lstCloseNeravs);
  }
  // Both lines of a level take its count of values and start at 0. This has to come before
  // FullWalk, which derives each level's first bar from the length of its line.
  for (std::size_t i = 0; i < c_nShown; ++i) {
    const std::size_t nCount =
        IsVessak() ? m_Ladder.arNeravs[i + c_nFirstShown].size()
                   : static_cast<std::size_t>(std::max(m_lstCloseNeravs[i + c_nFirstShown]->GetValidSize(), 0));
    lines[i].assign(nCount, 0);
    lines[c_nShown + i].assign(nCount, 0);
  }
  FullWalk();
  m_nCalculatedValues = nValid;
  NotificaProgress(100);
}

std::int32_t TNeravSarCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  if (!Ready()) return -1;
  // The start that counts from here on is the one the watch returns, not a_nStart; 0 or less leads
  // to the full pass.
  const std::int32_t nStart = m_WarmUps.Start(a_nStart, m_pdbData, Sources());
  // The running states of the Vessak ladder are those of the last bar: an earlier start computes everything.
  if (nStart <= 0 || Lines()[0].empty() || (IsVessak() && (!m_bSeeded || nStart < m_nCalculatedValues - 1))) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nResult =
      IsVessak() ? UpdateVessak(std::max(nStart, m_nCalculatedValues - 1)) : UpdateClose(nStart);
  // Stored after the update, because RollStates compares each bar with the count of the pass
  // before.
  m_nCalculatedValues = m_pdbData->GetValidSize();
  return nResult;
}

// Before an update: each level's values, its triggers and its two lines as long as the level's count of values now,
// with the running slots and flags forgotten.
void TNeravSarCalcSGDB::SizeLevels(const std::array<std::int32_t, TNeravLadder::c_nLevels>& arCounts) {
  TDoubleListArray& lines = Lines();
  for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
    const std::int32_t nCount = std::max(arCounts[k], 0);
    m_Ladder.arNeravs[k].resize(static_cast<std::size_t>(nCount), 0);
    // Three fewer than the values, as the first trigger takes four of them; a level with fewer
    // than four has none.
    m_Ladder.arTriggers[k].resize(static_cast<std::size_t>(std::max(nCount - (c_nTriggerPeriod - 1), 0)), 0);
    if (k >= c_nFirstShown) {
      lines[k - c_nFirstShown].resize(static_cast<std::size_t>(nCount), 0);
      lines[k - c_nFirstShown + c_nShown].resize(static_cast<std::size_t>(nCount), 0);
    }
  }
  m_Ladder.ClearSlots();
  m_Flags = {};
}

// The valid bar at which an update from bar a_nStart of the series starts.
std::int32_t TNeravSarCalcSGDB::UpdatedBar(std::int32_t a_nStart, std::int32_t nValid) {
  // With 500 bars in the series, 480 of them valid, a start at bar 485 becomes valid bar 465; a
  // start among the bars that are not valid becomes 0.
  return std::max(a_nStart - (m_pdbData->GetSize() - nValid), 0);
}

std::int32_t TNeravSarCalcSGDB::UpdateClose(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData->GetValidSize();
  std::array<std::int32_t, TNeravLadder::c_nLevels> counts{};
  for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) counts[k] = m_lstCloseNeravs[k]->GetValidSize();
  SizeLevels(counts);
  const std::int32_t j = UpdatedBar(a_nStart, nValid);
  if (j >= nValid) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(j);
  std::int32_t nFirst = -1;
  for (std::int32_t i = j; i < nValid; ++i) {
    std::array<double, TNeravLadder::c_nLevels> values{};
    std::array<bool, TNeravLadder::c_nLevels> has{};
    // All levels are stepped before the flags are worked out, since a level's flags look at levels
    // on both sides of it. The values are kept for the lines written afterwards.
    for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
      has[k] = m_lstCloseNeravs[k]->GetValue(this, values[k]);
      if (has[k]) m_Ladder.StepLevel(k, nValid, i, values[k]);
    }
    CalculateBooleanLogic(i);
    for (std::size_t i6 = 0; i6 < c_nShown; ++i6) {
      const std::size_t L = i6 + c_nFirstShown;
      if (has[L]) WriteLevel(i6, TNeravLadder::Position(lines[i6], nValid, i), values[L], true, nFirst);
    }
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

// Gathers the states of the three smoothings and of all levels, so that one roll covers the whole
// chain and no stage is left a bar behind.
std::vector<NeravAverageState*> TNeravSarCalcSGDB::States() {
  std::vector<NeravAverageState*> states{&m_arLastAvgFirstVF, &m_arLastAvgSecondVF, &m_arLastAvgThirdVF};
  for (NeravAverageState& state : m_arLastAvgs) states.push_back(&state);
  return states;
}

// A bar seen before starts again from the states before it; a new bar moves them on.
void TNeravSarCalcSGDB::RollStates(std::int32_t i) {
  // After a pass over 100 bars, bar 99 goes back to the averages of bar 98, while bar 100 first
  // makes those of bar 99 the prior ones.
  for (NeravAverageState* state : States()) state->Roll(i < m_nCalculatedValues);
}

std::int32_t TNeravSarCalcSGDB::UpdateVessak(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // 100 Vessak values leave 87 smoothed ones, the same length the full pass arrives at.
  const std::int32_t nFractal = std::max(m_Vessak->GetValidSize() - c_nFractalLoss, 0);
  m_arVessakFractal.resize(static_cast<std::size_t>(nFractal), 0);
  lines[2 * c_nShown].resize(static_cast<std::size_t>(nFractal), 0);
  std::array<std::int32_t, TNeravLadder::c_nLevels> counts{};
  for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
    // A level loses its slow period less one: 87 smoothed values and a slow period of 72 leave 16.
    // The count can fall below 0 for a long interval, and SizeLevels cuts it to 0.
    counts[k] = nFractal - StretchedPeriod(NeravSarPeriods[k], c_dNeravSlowFactor) + 1;
  }
  SizeLevels(counts);
  const std::int32_t s = UpdatedBar(a_nStart, nValid);
  if (s >= nValid) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(s);
  std::int32_t nFirst = -1;
  for (std::int32_t i = s; i < nValid; ++i) {
    double v = 0;
    if (m_Vessak->GetValue(this, v)) {
      // Must run once for each bar and before the first MovingNerav, which advances the states in
      // place; without it a repeated bar would be averaged in twice.
      RollStates(i);
      const double first =
          TNeravCalcSGDB::MovingNerav(1, m_arLastAvgFirstVF.dLastFast, m_arLastAvgFirstVF.dLastSlow, v);
      const double second =
          TNeravCalcSGDB::MovingNerav(1, m_arLastAvgSecondVF.dLastFast, m_arLastAvgSecondVF.dLastSlow, first);
      const double f =
          TNeravCalcSGDB::MovingNerav(2, m_arLastAvgThirdVF.dLastFast, m_arLastAvgThirdVF.dLastSlow, second);
      const std::int32_t pf = TNeravLadder::Position(m_arVessakFractal, nValid, i);
      if (pf >= 0 && pf < nFractal) m_arVessakFractal[pf] = f;
      // The levels take the smoothed value f and not the raw v, as in the full pass, and all are
      // stepped before the flags compare them.
      for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
        NeravAverageState& state = m_arLastAvgs[k];
        const double value = TNeravCalcSGDB::MovingNerav(NeravSarPeriods[k], state.dLastFast, state.dLastSlow, f);
        m_Ladder.StepLevel(k, nValid, i, value);
      }
      CalculateBooleanLogic(i);
      for (std::size_t i6 = 0; i6 < c_nShown; ++i6) {
        const std::vector<double>& level = m_Ladder.arNeravs[i6 + c_nFirstShown];
        // The value shown is read back from the ladder, so a level that has not started at this
        // bar is left out of the lines.
        const std::int32_t p = TNeravLadder::Position(level, nValid, i);
        if (p >= 0 && p < std::ssize(level)) WriteLevel(i6, p, level[p], true, nFirst);
      }
      StoreChanged(lines[2 * c_nShown], pf, f, nFirst);
    }
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

// The super SAR.

TNeravSuperSarCalcSGDB::TNeravSuperSarCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothedUpdateCalc(nID, itNeravSuperSar, a_pdbData, std::move(lstParams), 2 * c_nShown, 3, false) {}

void TNeravSuperSarCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_lstCloseNeravs.clear();
  m_lstHighNeravs.clear();
  m_lstLowNeravs.clear();
  for (const std::int32_t n : NeravSarPeriods)
    m_lstCloseNeravs.push_back(RequestSubCalculator(itNerav, NeravParams(n, -1)));
  // High and low calculators are requested just for the levels that are shown, so index j in their
  // lists stands for level j + 3, while the close list is indexed by the level itself.
  for (std::size_t k = c_nFirstShown; k < NeravSarPeriods.size(); ++k) {
    m_lstHighNeravs.push_back(RequestSubCalculator(itNerav, NeravParams(NeravSarPeriods[k], 2)));
    m_lstLowNeravs.push_back(RequestSubCalculator(itNerav, NeravParams(NeravSarPeriods[k], 3)));
  }
}

// The watch gets all three sets, because the flags depend on the first and the shown values on the
// other two.
std::vector<TCustomCalcSGDB*> TNeravSuperSarCalcSGDB::Sources() const {
  std::vector<TCustomCalcSGDB*> sources{m_lstCloseNeravs.begin(), m_lstCloseNeravs.end()};
  sources.insert(sources.end(), m_lstHighNeravs.begin(), m_lstHighNeravs.end());
  sources.insert(sources.end(), m_lstLowNeravs.begin(), m_lstLowNeravs.end());
  return sources;
}

bool TNeravSuperSarCalcSGDB::Ready() const {
  const auto whole = [](const std::vector<TCalcIndicatorData*>& List) {
    return !List.empty() && std::ranges::count(List, nullptr) == 0;
  };
  return m_pdbData && whole(m_lstCloseNeravs) && whole(m_lstHighNeravs) && whole(m_lstLowNeravs);
}

// Resizing keeps what the lines hold and adds zeros. A realtime pass relies on that; the full pass
// clears the lines first so that nothing old remains.
void TNeravSuperSarCalcSGDB::PrepareLines() {
  TDoubleListArray& lines = Lines();
  for (std::size_t j = 0; j < c_nShown; ++j) {
    lines[j].resize(static_cast<std::size_t>(std::max(m_lstHighNeravs[j]->GetValidSize(), 0)), 0);
    lines[c_nShown + j].resize(static_cast<std::size_t>(std::max(m_lstLowNeravs[j]->GetValidSize(), 0)), 0);
  }
}

// A level is judged from its first value on, the first included; an index outside a list clears its flags.
void TNeravSuperSarCalcSGDB::CalculateStackFlags(std::int32_t nBar) {
  const std::int32_t nValid = m_pdbData->GetValidSize();
  m_Ladder.FillSlots(nValid, nBar);
  const auto& R = m_Ladder.arSlots;
  const auto& lists = m_Ladder.arNeravs;
  for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
    // Four slots in a row are compared, and slot 0 is not filled, so level 4 with slots 1 to 4 is
    // the first that can be judged.
    if (k >= 4) {
      const bool bNumbers = Numbers({R[k - 3], R[k - 2], R[k - 1], R[k]});
      m_Flags.arOscFallFour[k] = bNumbers && Decreasing({R[k - 3], R[k - 2], R[k - 1], R[k]});
      m_Flags.arOscRiseFour[k] = bNumbers && Increasing({R[k - 3], R[k - 2], R[k - 1], R[k]});
    }
    if (k < 3 || nBar < nValid - std::ssize(lists[k])) continue;
    const std::array<double, 4> M{
        TNeravLadder::At(lists[k - 3], nValid, nBar), TNeravLadder::At(lists[k - 2], nValid, nBar),
        TNeravLadder::At(lists[k - 1], nValid, nBar), TNeravLadder::At(lists[k], nValid, nBar)};
    if (!Numbers({M[0], M[1], M[2], M[3]})) {
      m_Flags.arFallFour[k] = m_Flags.arRiseFour[k] = false;
      continue;
    }
    // Values of 13, 12, 11 and 10 from level k - 3 to k set the fall flag, and the reverse order
    // the rise flag; two equal neighbours leave both false.
    m_Flags.arFallFour[k] = Decreasing({M[0], M[1], M[2], M[3]});
    m_Flags.arRiseFour[k] = Increasing({M[0], M[1], M[2], M[3]});
  }
}

void TNeravSuperSarCalcSGDB::WriteLines(std::int32_t i, bool bChanged, std::int32_t& nFirst) {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData->GetValidSize();
  for (std::size_t j = 0; j < c_nShown; ++j) {
    const std::size_t L = j + c_nFirstShown;
    // The position comes from the length of the high calculator's values and serves the low line
    // as well, so the two share their alignment.
    const std::int32_t p = i - (nValid - std::max(m_lstHighNeravs[j]->GetValidSize(), 0));
    if (p < 0) continue;
    // A high line shows on a rising stack of four, a low line on a falling one. Up to j = 3 the
    // oscillators two levels up can show it too, for example level 5 for j = 0; beyond that the
    // index would pass level 8.
    const bool bHigh = m_Flags.arRiseFour[L] || (j <= 3 && m_Flags.arOscRiseFour[L + 2]);
    const bool bLow = m_Flags.arFallFour[L] || (j <= 3 && m_Flags.arOscFallFour[L + 2]);
    double high = 0;
    double low = 0;
    // The calculator is asked only if its line is to show; a hidden line and a missing value both
    // end as 0.
    if (!bHigh || !m_lstHighNeravs[j]->GetValue(this, high)) high = 0;
    if (!bLow || !m_lstLowNeravs[j]->GetValue(this, low)) low = 0;
    for (const auto& [nLine, dValue] : {std::pair{j, high}, std::pair{c_nShown + j, low}}) {
      std::vector<double>& line = lines[nLine];
      if (p >= std::ssize(line)) continue;
      if (bChanged) {
        StoreChanged(line, p, dValue, nFirst);
      } else {
        line[p] = dValue;
      }
    }
  }
}

void TNeravSuperSarCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  if (!Ready()) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  // Emptied before PrepareLines, whose resizing would otherwise keep the values of an earlier
  // pass.
  for (auto& line : lines) line.clear();
  PrepareLines();
  m_WarmUps.Start(0, m_pdbData, Sources());
  const std::int32_t nValid = std::max(m_pdbData->GetValidSize(), 0);
  m_Ladder.Fill(*m_pdbData, this, m_lstCloseNeravs);
  m_Ladder.ClearSlots();
  m_Flags = {};
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  const auto c = static_cast<std::int32_t>(lines[0].size());
  TProgressSteps progress(this, 0, 50);
  std::int32_t nIgnored = -1;
  for (std::int32_t i = 0; i < nValid; ++i) {
    CalculateStackFlags(i);
    WriteLines(i, false, nIgnored);
    progress.Report(i, c < 2 ? 1 : c);
    if (!m_pdbData->Next()) break;
  }
  NotificaProgress(100);
}

std::int32_t TNeravSuperSarCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  // An empty first line leads to the full pass, which tests Ready() itself, so the order of these
  // two checks is harmless.
  if (Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!Ready()) return -1;
  PrepareLines();
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // The ladder grows to the calculators' present counts before the walk, since StepLevel drops a
  // bar that has no place in the lists.
  for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
    const std::int32_t nCount = std::max(m_lstCloseNeravs[k]->GetValidSize(), 0);
    m_Ladder.arNeravs[k].resize(static_cast<std::size_t>(nCount), 0);
    m_Ladder.arTriggers[k].resize(static_cast<std::size_t>(std::max(nCount - (c_nTriggerPeriod - 1), 0)), 0);
  }
  m_Ladder.ClearSlots();
  m_Flags = {};
  // Unlike in the SAR, a start of 0 causes no separate full pass: the walk below then steps each
  // level from its first value, and StepLevel makes the first trigger anew.
  const std::int32_t nStart = m_WarmUps.Start(a_nStart, m_pdbData, Sources());
  const std::int32_t j = std::max(nStart - (m_pdbData->GetSize() - nValid), 0);
  if (j >= nValid) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(j);
  std::int32_t nFirst = -1;
  for (std::int32_t i = j; i < nValid; ++i) {
    // The ladder is brought up to this bar at all levels first; a level without a value here is
    // left as it is.
    for (std::size_t k = 0; k < TNeravLadder::c_nLevels; ++k) {
      double value = 0;
      if (m_lstCloseNeravs[k]->GetValue(this, value)) m_Ladder.StepLevel(k, nValid, i, value);
    }
    CalculateStackFlags(i);
    WriteLines(i, true, nFirst);
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

}  // namespace velmar
