/*
 * Smooths the values of the Vessak calculator three times into a fractal, then smooths that into a
 * fast line and two bands. The band variant shows these with their middle and two signal lines;
 * the decision variant shows Nerav lows and highs only where a support or resistance condition
 * holds. A full pass rebuilds the lists and hands each smoothing its state, and the real-time pass
 * goes on from those states through RollStates and StepBar, or falls back to the full pass when it
 * cannot. The lists differ in length but all end at the last valid bar, so bars are matched
 * through At and Position.
 */
#include "indicators/partner/vessak_band_calc_sgdb.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

namespace {

constexpr double c_dNone = -1;
constexpr std::int32_t c_nFractalLoss = 13;  // the three smoothings of the fractal shorten the Vessak line by this
// Each ordered comparison with NaN is false, so a missing value fails a condition without a test
// of its own, unless the code asks for it with isnan.
constexpr double c_dNaN = std::numeric_limits<double>::quiet_NaN();

// The value of a list at a bar, the list aligned to the end of nValid bars; NaN where it has none.
double At(const std::vector<double>& List, std::int32_t nValid, std::int32_t i) {
  // With 100 valid bars and a list of 90, bar 10 is entry 0 and bar 99 is entry 89, while bar 9
  // gives -1 and so NaN.
  const std::int32_t p = i - (nValid - static_cast<std::int32_t>(List.size()));
  return p >= 0 && p < std::ssize(List) ? List[p] : c_dNaN;
}

// The same shift as in At but without a range test: a bar before the start of the list gives a
// negative position.
std::int32_t Position(std::int32_t nCount, std::int32_t nValid, std::int32_t i) { return i - (nValid - nCount); }

// The fractal three times smoothed from a new Vessak value.
double SmoothFractal(NeravAverageState& First, NeravAverageState& Second, NeravAverageState& Third, double v) {
  // The periods 1, 1 and 2 and their order must match the three list smoothings of the full pass,
  // because these calls go on from the states given to those.
  const double first = TNeravCalcSGDB::MovingNerav(1, First.dLastFast, First.dLastSlow, v);
  const double second = TNeravCalcSGDB::MovingNerav(1, Second.dLastFast, Second.dLastSlow, first);
  return TNeravCalcSGDB::MovingNerav(2, Third.dLastFast, Third.dLastSlow, second);
}

}  // namespace

THalvetVessakBandaCalcSGDB::THalvetVessakBandaCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                       ParamArray lstParams, std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itVessakBanda, a_pdbData, std::move(lstParams), nArrayValuesQtd, 4, false) {}

// The variant is the factory's type; an "itType" that names the other one is ignored, so that what is requested and
// what the passes read always belong together.
void THalvetVessakBandaCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // An absent key keeps the value the field already has.
  if (const ParamRec* p = FindParam("nFractal")) m_nFractal = p->AsInteger();
  if (const ParamRec* p = FindParam("nBand1")) m_nBand1 = p->AsInteger();
  if (const ParamRec* p = FindParam("nBand2")) m_nBand2 = p->AsInteger();
  // The Vessak and both Nerav calculators share the one period nFractal.
  m_Vessak = RequestSubCalculator(itVessak, {IntegerParam("nPeriod", m_nFractal)});
  if (IsDecision()) {
    m_NeravHigh = RequestSubCalculator(itNerav, {IntegerParam("nPeriod", m_nFractal), IntegerParam("nVType", 2)});
    m_NeravLow = RequestSubCalculator(itNerav, {IntegerParam("nPeriod", m_nFractal), IntegerParam("nVType", 3)});
    m_nPeriodVessakNerav = 1;
  } else {
    m_nPeriodVessakNerav = 2;
  }
}

// Must list each state that StepBar advances; one left out would not be rolled and would drift
// from the others.
std::vector<NeravAverageState*> THalvetVessakBandaCalcSGDB::States() {
  return {&m_arLastAvgFirstVF,     &m_arLastAvgSecondVF, &m_arLastAvgThirdVF,
          &m_arLastAvgVessakNerav, &m_arLastAvgBand1,    &m_arLastAvgBand2};
}

// Tells each state whether bar i was already counted by the last pass or is new. With 100
// calculated values, bar 99 passes true, as a bar computed again, and bar 100 passes false.
void THalvetVessakBandaCalcSGDB::RollStates(std::int32_t i) {
  for (NeravAverageState* state : States()) state->Roll(i < m_nCalculatedValues);
}

// Advances all six smoothings by one bar, so it is called once for each RollStates. The fast line
// and the bands take the new fractal, not the raw Vessak value.
THalvetVessakBandaCalcSGDB::TStep THalvetVessakBandaCalcSGDB::StepBar(double v) {
  TStep step;
  step.dFractal = SmoothFractal(m_arLastAvgFirstVF, m_arLastAvgSecondVF, m_arLastAvgThirdVF, v);
  const auto next = [&](std::int32_t n, NeravAverageState& State) {
    return TNeravCalcSGDB::MovingNerav(n, State.dLastFast, State.dLastSlow, step.dFractal);
  };
  step.dFast = next(m_nPeriodVessakNerav, m_arLastAvgVessakNerav);
  step.dBand1 = next(m_nBand1, m_arLastAvgBand1);
  step.dBand2 = next(m_nBand2, m_arLastAvgBand2);
  return step;
}

std::int32_t THalvetVessakBandaCalcSGDB::SmoothedCount(std::int32_t n) const {
  // Only full windows count: a fractal of 100 values and a stretched period of 10 leave 91, and a
  // period longer than the list leaves 0. It relies on m_arVessakFractal having its new length
  // already.
  return std::max(static_cast<std::int32_t>(m_arVessakFractal.size()) - StretchedPeriod(n, c_dNeravSlowFactor) + 1, 0);
}

void THalvetVessakBandaCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0;
  std::vector<double> vessak;
  // The start it returns is not used, since this pass begins at the first bar anyway.
  m_WarmUps.Start(0, m_pdbData, {m_Vessak, m_NeravHigh, m_NeravLow});
  // When a calculator is missing the list stays empty, and the steps below then leave all lines
  // empty too.
  if (m_Vessak && nValid > 0 && (!IsDecision() || (m_NeravHigh && m_NeravLow))) {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    // Reads the first bar before moving. Bars without a value are skipped, so the list matches the
    // bars from the end only if the gaps lie at the front.
    do {
      double value = 0;
      if (m_Vessak->GetValue(this, value)) vessak.push_back(value);
    } while (std::ssize(vessak) < nValid && m_pdbData->Next());
  }
  for (auto& line : lines) line.clear();
  m_arVessakFractal.clear();
  m_arBand1.clear();
  m_arBand2.clear();
  // Stays false if the pass ends without a fractal, which makes the next real-time call with
  // enough Vessak values run the full pass again.
  m_bSeeded = false;
  // Fewer than 13 values make no fractal, and leave every line empty.
  if (std::ssize(vessak) >= c_nFractalLoss) {
    m_arVessakFractal = std::move(vessak);
    // Each smoothing works in place on the result of the one before and gets the state that
    // StepBar later advances.
    TNeravCalcSGDB::CalcNeravList(m_arVessakFractal, 1, m_arLastAvgFirstVF);
    TNeravCalcSGDB::CalcNeravList(m_arVessakFractal, 1, m_arLastAvgSecondVF);
    TNeravCalcSGDB::CalcNeravList(m_arVessakFractal, 2, m_arLastAvgThirdVF);
    // Copies are needed because the smoothing overwrites its list, and the fractal itself is still
    // compared from bar to bar.
    std::vector<double> fast = m_arVessakFractal;
    std::vector<double> band1 = m_arVessakFractal;
    std::vector<double> band2 = m_arVessakFractal;
    TNeravCalcSGDB::CalcNeravList(fast, m_nPeriodVessakNerav, m_arLastAvgVessakNerav);
    TNeravCalcSGDB::CalcNeravList(band1, m_nBand1, m_arLastAvgBand1);
    TNeravCalcSGDB::CalcNeravList(band2, m_nBand2, m_arLastAvgBand2);
    // The real-time pass may go on from the states only when the shortest list has two values or
    // more.
    m_bSeeded = std::min({m_arVessakFractal.size(), fast.size(), band1.size(), band2.size()}) >= 2;
    if (IsDecision()) {
      // The decision variant does not show its bands, but the next real-time pass needs their
      // previous values, so they are kept in members.
      m_arBand1 = std::move(band1);
      m_arBand2 = std::move(band2);
      FullDecision(nValid, fast);
    } else {
      lines[0] = std::move(fast);
      lines[1] = std::move(band1);
      lines[2] = std::move(band2);
      FullBand(nValid);
    }
  }
  m_nCalculatedValues = nValid;
  NotificaProgress(100);
}

void THalvetVessakBandaCalcSGDB::FullBand(std::int32_t nValid) {
  TDoubleListArray& lines = Lines();
  const auto r = static_cast<std::int32_t>(
      std::min({lines[0].size(), lines[1].size(), lines[2].size(), m_arVessakFractal.size()}));
  // The middle and the signals need each of the four lists, so they are as long as the shortest.
  for (std::size_t k = 3; k < 6; ++k) lines[k].assign(static_cast<std::size_t>(r), 0);
  TProgressSteps progress(this, 0, 50);
  // With 100 valid bars and r of 60, the first bar is 40 at position 0. Bar 0 is skipped because
  // the fractal before it is read, and so keeps 0 in these lines.
  for (std::int32_t i = std::max(1, nValid - r); i < nValid; ++i) {
    const std::int32_t p = i - (nValid - r);
    const double mid = (At(lines[1], nValid, i) + At(lines[2], nValid, i)) / 2;
    const double fast = At(lines[0], nValid, i);
    const double fractal = At(m_arVessakFractal, nValid, i);
    const double before = At(m_arVessakFractal, nValid, i - 1);
    const bool bNoBefore = std::isnan(before);
    lines[3][p] = mid;
    lines[4][p] = (bNoBefore || fractal > before) && fast > mid ? fast : c_dNone;
    lines[5][p] = (bNoBefore || fractal < before) && fast < mid ? fast : c_dNone;
    progress.Report(i, r < 2 ? 1 : r);
  }
}

// Bars before the range where every line has a value and a value before keep the Nerav values.
void THalvetVessakBandaCalcSGDB::FullDecision(std::int32_t nValid, const std::vector<double>& Fast) {
  TDoubleListArray& lines = Lines();
  // With no more valid bars than nFractal both lines stay empty.
  if (m_nFractal < nValid) {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    for (std::int32_t i = 0; i < nValid; ++i) {
      double low = 0;
      double high = 0;
      if (m_NeravLow->GetValue(this, low) && m_NeravHigh->GetValue(this, high)) {
        lines[0].push_back(low);
        lines[1].push_back(high);
      }
      if (!m_pdbData->Next()) break;
    }
  }
  const auto r = static_cast<std::int32_t>(
      std::min({Fast.size(), m_arBand1.size(), m_arBand2.size(), m_arVessakFractal.size(), lines[0].size()}));
  TProgressSteps progress(this, 0, 50);
  // Starts one bar later than the band variant, because each bar also needs the band values before
  // it: 100 valid bars and r of 60 start at 41.
  for (std::int32_t i = std::max(1, nValid - r + 1); i < nValid; ++i) {
    const double b1 = At(m_arBand1, nValid, i);
    const double b2 = At(m_arBand2, nValid, i);
    const double b1Before = At(m_arBand1, nValid, i - 1);
    const double b2Before = At(m_arBand2, nValid, i - 1);
    const double n = At(Fast, nValid, i);
    const double f = At(m_arVessakFractal, nValid, i);
    const double fBefore = At(m_arVessakFractal, nValid, i - 1);
    // Support is a falling fractal while both bands rise, the second below the first and the fast
    // value above both. Band 1 going from 10.8 to 11, band 2 from 9.9 to 10, a fast value of 11.5
    // and a fractal from 11.7 to 11.6 meet it. The comparisons are strict, so one flat band rules
    // out both signals.
    const bool bSupport = b2 < b1 && n > b1 && f < fBefore && b1Before < b1 && b2Before < b2;
    const bool bResistance = b2 > b1 && n < b1 && f > fBefore && b1 < b1Before && b2 < b2Before;
    if (!bSupport) lines[0][Position(static_cast<std::int32_t>(lines[0].size()), nValid, i)] = c_dNone;
    if (!bResistance) lines[1][Position(static_cast<std::int32_t>(lines[1].size()), nValid, i)] = c_dNone;
    progress.Report(i, r < 2 ? 1 : r);
  }
}

std::int32_t THalvetVessakBandaCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  // Too few Vessak values for a fractal: the lines are left as they are and no change is reported.
  if (!m_Vessak || !m_pdbData || m_Vessak->GetValidSize() < c_nFractalLoss) return -1;
  // Before every smoothing has its first values, their states are not those of the lines' last bars.
  a_nStart = m_WarmUps.Start(a_nStart, m_pdbData, {m_Vessak, m_NeravHigh, m_NeravLow});
  // The states reach only to the last calculated bar, so with 100 calculated values a start at 99
  // can go on, while 98 needs the full pass. The 0 then reports the change from the first bar.
  if (Lines()[0].empty() || !m_bSeeded || a_nStart < m_nCalculatedValues - 1) {
    CreateIndicatorValues();
    return 0;
  }
  // Comes before the update because SmoothedCount derives the other lengths from this list.
  m_arVessakFractal.resize(static_cast<std::size_t>(std::max(m_Vessak->GetValidSize() - c_nFractalLoss, 0)), 0);
  const std::int32_t nResult = IsDecision() ? UpdateDecision(a_nStart) : UpdateBand(a_nStart);
  // Set only after the update, since RollStates compares each bar with the old count to tell new
  // bars from repeated ones.
  m_nCalculatedValues = m_pdbData->GetValidSize();
  return nResult;
}

std::int32_t THalvetVessakBandaCalcSGDB::UpdateBand(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  // Growing at the end keeps old values on their bars: when 100 valid bars become 101 and a list
  // goes from 90 to 91, bar 99 stays at position 89.
  lines[0].resize(static_cast<std::size_t>(SmoothedCount(m_nPeriodVessakNerav)), 0);
  lines[1].resize(static_cast<std::size_t>(SmoothedCount(m_nBand1)), 0);
  lines[2].resize(static_cast<std::size_t>(SmoothedCount(m_nBand2)), 0);
  const auto r = static_cast<std::int32_t>(
      std::min({lines[0].size(), lines[1].size(), lines[2].size(), m_arVessakFractal.size()}));
  for (std::size_t k = 3; k < 6; ++k) lines[k].resize(static_cast<std::size_t>(r), 0);
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // The start counts all bars, while the loop counts valid ones. With 105 bars, 100 of them valid,
  // a start of 104 becomes 99.
  const std::int32_t s = std::max(a_nStart - (m_pdbData->GetSize() - nValid), 0);
  if (s >= nValid) return -1;
  const std::int32_t nVessakWarmUp = WarmUp(m_Vessak, m_pdbData);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(s);
  std::int32_t nFirst = -1;
  const auto count = [](const std::vector<double>& List) { return static_cast<std::int32_t>(List.size()); };
  for (std::int32_t i = s; i < nValid; ++i) {
    double v = 0;
    if (i > nVessakWarmUp && m_Vessak->GetValue(this, v)) {
      // The states are rolled before the step, and only on bars where Vessak has a value, so a bar
      // without one leaves them untouched.
      RollStates(i);
      const TStep step = StepBar(v);
      const std::int32_t pf = Position(count(m_arVessakFractal), nValid, i);
      // Stored at once because the next bar reads it back as its value before.
      if (pf >= 0 && pf < count(m_arVessakFractal)) m_arVessakFractal[pf] = step.dFractal;
      const double before = At(m_arVessakFractal, nValid, i - 1);
      StoreChanged(lines[0], Position(count(lines[0]), nValid, i), step.dFast, nFirst);
      StoreChanged(lines[1], Position(count(lines[1]), nValid, i), step.dBand1, nFirst);
      StoreChanged(lines[2], Position(count(lines[2]), nValid, i), step.dBand2, nFirst);
      if (i >= nValid - r) {
        const std::int32_t p = i - (nValid - r);
        // The same rules as in FullBand, taken from the step rather than the lists; the two must
        // change together or a full pass would alter bars already shown.
        const double mid = (step.dBand1 + step.dBand2) / 2;
        const bool bNoBefore = std::isnan(before);
        StoreChanged(lines[3], p, mid, nFirst);
        StoreChanged(lines[4], p, (bNoBefore || step.dFractal > before) && step.dFast > mid ? step.dFast : c_dNone,
                     nFirst);
        StoreChanged(lines[5], p, (bNoBefore || step.dFractal < before) && step.dFast < mid ? step.dFast : c_dNone,
                     nFirst);
      }
    }
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

std::int32_t THalvetVessakBandaCalcSGDB::UpdateDecision(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  if (!m_NeravHigh || !m_NeravLow) return -1;
  m_arBand1.resize(static_cast<std::size_t>(SmoothedCount(m_nBand1)), 0);
  m_arBand2.resize(static_cast<std::size_t>(SmoothedCount(m_nBand2)), 0);
  // These lengths come from the Nerav calculators, not from the fractal, so each line has its own
  // offset to the bars.
  lines[0].resize(static_cast<std::size_t>(std::max(m_NeravLow->GetValidSize(), 0)), 0);
  lines[1].resize(static_cast<std::size_t>(std::max(m_NeravHigh->GetValidSize(), 0)), 0);
  const std::int32_t nValid = m_pdbData->GetValidSize();
  const std::int32_t j = std::max(a_nStart - (m_pdbData->GetSize() - nValid), 0);
  if (j >= nValid) return -1;
  const std::int32_t nVessakWarmUp = WarmUp(m_Vessak, m_pdbData);
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(j);
  std::int32_t nFirst = -1;
  const auto count = [](const std::vector<double>& List) { return static_cast<std::int32_t>(List.size()); };
  for (std::int32_t i = j; i < nValid; ++i) {
    double v = 0;
    const std::int32_t pf = Position(count(m_arVessakFractal), nValid, i);
    // Unlike in UpdateBand, the states do not advance on a bar before the fractal list begins.
    if (i > nVessakWarmUp && pf >= 0 && m_Vessak->GetValue(this, v)) {
      RollStates(i);
      const TStep step = StepBar(v);
      if (pf < count(m_arVessakFractal)) m_arVessakFractal[pf] = step.dFractal;
      const double fBefore = At(m_arVessakFractal, nValid, i - 1);
      const std::int32_t p1 = Position(count(m_arBand1), nValid, i);
      const std::int32_t p2 = Position(count(m_arBand2), nValid, i);
      if (p1 >= 0 && p1 < count(m_arBand1)) m_arBand1[p1] = step.dBand1;
      if (p2 >= 0 && p2 < count(m_arBand2)) m_arBand2[p2] = step.dBand2;
      double high = 0;
      // The previous band values are read by plain index below, so both positions must be at least
      // 1; otherwise the bar keeps what its lines hold.
      if (p1 >= 1 && p2 >= 1 && m_NeravHigh->GetValue(this, high)) {
        const double b1Before = m_arBand1[p1 - 1];
        const double b2Before = m_arBand2[p2 - 1];
        const double b1 = step.dBand1;
        const double b2 = step.dBand2;
        const double n = step.dFast;
        const double f = step.dFractal;
        // Without a fractal before, neither signal is given, whereas the band variant drops only
        // the direction test.
        const bool bBefore = !std::isnan(fBefore);
        const bool bSupport = bBefore && b2 < b1 && n > b1 && f < fBefore && b1Before < b1 && b2Before < b2;
        const bool bResistance = bBefore && b2 > b1 && n < b1 && f > fBefore && b1 < b1Before && b2 < b2Before;
        double low = 0;
        // A low that cannot be read gives -1 even on a support bar, while without a high the bar
        // is not touched at all.
        const bool bLow = m_NeravLow->GetValue(this, low);
        StoreChanged(lines[0], Position(count(lines[0]), nValid, i), bSupport && bLow ? low : c_dNone, nFirst);
        StoreChanged(lines[1], Position(count(lines[1]), nValid, i), bResistance ? high : c_dNone, nFirst);
      }
    }
    if (!m_pdbData->Next()) break;
  }
  return nFirst;
}

}  // namespace velmar
