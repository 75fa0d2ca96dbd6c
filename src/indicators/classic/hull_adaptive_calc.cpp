/*
 * Computes three lines from moving averages that other calculators supply for the same series. A
 * full calculation is an update from bar 0, so one routine per class serves both. Each routine
 * checks its inputs, sizes its lines, places the shared cursor and then moves it one bar per pass,
 * because the averages answer for the bar under it. Bars that an earlier calculation left without
 * entries are included by starting no later than the former length, or by starting over.
 */
#include "indicators/classic/hull_adaptive_calc.h"

#include <algorithm>
#include <cmath>

#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {
namespace {

constexpr TSerieValueType c_vtClose = 0;

}  // namespace

// What the three share.

void TDerivedAverageCalc::CreateIndicatorValues() {
  // Start 0 marks the full run in each routine and turns on its progress reports; the result is
  // not needed here.
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

TCalcIndicatorData* TDerivedAverageCalc::RequestAverage(std::int32_t nDays, RuvAverageType Kind) {
  return RequestSubCalculator(
      IndicatorType::itAverage,
      {ParamRec{.Name = "nDays", .ParamType = TLanguageDataType::dtInteger, .Value = nDays},
       ParamRec{
           .Name = "kaType", .ParamType = TLanguageDataType::dtInteger, .Value = static_cast<std::int64_t>(Kind)}});
}

double TDerivedAverageCalc::AverageAtCursor(TCalcIndicatorData* Average) {
  double value = 0;
  // A missing average and a bar without a value both read as 0, so callers can't tell them from a
  // true 0.
  return Average && Average->GetValue(this, value) ? value : 0;
}

void TDerivedAverageCalc::ClearLines() {
  for (auto& line : Lines()) line.clear();
}

// Has to be asked before the lines are resized, otherwise the bars still to be filled would look
// done.
std::int32_t TDerivedAverageCalc::FormerLength() {
  return Lines().empty() ? 0 : static_cast<std::int32_t>(Lines()[0].size());
}

// Hull.

THullMovingAverageCalc::THullMovingAverageCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TDerivedAverageCalc(nID, IndicatorType::itHullMovingAvg, a_pdbData, std::move(lstParams), 2, 1, false) {}

void THullMovingAverageCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  // The root is cut to a whole number: period 20 gives 4 and a half period of 10. A period of 0 or
  // less gives 0, which makes the calculation clear its lines.
  m_nSqrtPeriod = m_nPeriod > 0 ? static_cast<std::int32_t>(std::sqrt(static_cast<double>(m_nPeriod))) : 0;
  m_Average = RequestAverage(m_nPeriod, RuvAverageType::kaWeighted);
  m_AverageHalf = RequestAverage(m_nPeriod / 2, RuvAverageType::kaWeighted);
}

std::int32_t THullMovingAverageCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t q = m_nSqrtPeriod;
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (!m_pdbData || !m_Average || !m_AverageHalf || q <= 0 || q >= nValid) {
    ClearLines();
    return -1;
  }
  // Bars that came while the series was too short have no values yet, nor those whose averages gained theirs late.
  const std::int32_t nWatched = m_WarmUps.Start(nStart, m_pdbData, {m_Average, m_AverageHalf});
  // The last bar is computed again even when the start lies beyond it, as its close can still
  // change.
  const std::int32_t nFrom = std::min({nWatched, FormerLength(), nValid - 1});
  const bool bFull = nStart == 0;
  TLineChanges changes(Lines());
  std::vector<double>& hull = Lines()[0];
  std::vector<double>& raw = Lines()[1];
  hull.resize(static_cast<std::size_t>(nValid), 0);
  raw.resize(static_cast<std::size_t>(nValid), 0);
  m_pdbData->GoToIndex(nFrom);
  for (std::int32_t i = nFrom; i < nValid; ++i) {
    double f = 0;
    double h = 0;
    const bool bBoth = m_Average->GetValue(this, f) && m_AverageHalf->GetValue(this, h);
    changes.Write(1, i, bBoth ? 2 * h - f : 0);
    m_pdbData->Next();
  }
  // The weighted sum W and the plain sum S of line 1's window roll on: W - S + q·newest and S - oldest + newest.
  const double D = q * (q + 1) / 2.0;
  const auto x = [&raw](std::int32_t i) { return raw[static_cast<std::size_t>(i)]; };
  double W = 0;
  double S = 0;
  bool bWindow = false;
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFrom; i < nValid; ++i) {
    double dValue = 0;
    // The first value stands at bar q + 1; with q = 3, bars 0 to 3 hold 0.
    if (i > q) {
      // An update has no sums to go on from, so its first window is added up in full, reaching
      // back to entries before nFrom.
      if (!bWindow) {
        for (std::int32_t j = 0; j < q; ++j) {
          W += (q - j) * x(i - j);
          S += x(i - j);
        }
        bWindow = true;
      } else {
        // W needs the S of the former window, so it goes first. With q = 3 and values 1, 2, 3 W is
        // 14 and S is 6; a new 4 gives 14 - 6 + 12 = 20, which is 3·4 + 2·3 + 2.
        W = W - S + q * x(i);
        S = S - x(i - q) + x(i);
      }
      dValue = W / D;
    }
    changes.Write(0, i, dValue);
    progress.Report(i, nValid);
  }
  return bFull ? -1 : changes.Result();
}

// Adaptive.

TAdaptiveMovingAverageCalc::TAdaptiveMovingAverageCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                       ParamArray lstParams)
    : TDerivedAverageCalc(nID, IndicatorType::itAdaptiveMovingAvg, a_pdbData, std::move(lstParams), 2, 0, false) {
  // Replaces the shared default of 4 for when no parameter sets the period.
  m_nPeriod = 2;
}

void TAdaptiveMovingAverageCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nFastSC")) m_nFastSC = p->AsInteger();
  if (const ParamRec* p = FindParam("nSlowSC")) m_nSlowSC = p->AsInteger();
  m_Average = RequestAverage(m_nPeriod, RuvAverageType::kaWeighted);
}

// The smoothing constant moves between the slow and the fast one with the efficiency ratio: the net change of the
// weighted average over the period against the sum of its steps.
std::int32_t TAdaptiveMovingAverageCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t p = m_nPeriod;
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (!m_pdbData || !m_Average || p < 1 || p >= nValid) {
    ClearLines();
    return -1;
  }
  // The replacements are stored, so FastSC and SlowSC report them afterwards.
  if (m_nFastSC <= 0) m_nFastSC = 2;
  if (m_nSlowSC <= 0) m_nSlowSC = 30;
  const double fast = 2.0 / (m_nFastSC + 1);
  const double slow = 2.0 / (m_nSlowSC + 1);
  const bool bFull = nStart == 0;
  // Bars that came while the series was too short have no values yet.
  const std::int32_t nFrom = std::min({std::max(nStart, 0), FormerLength(), nValid - 1});
  TLineChanges changes(Lines());
  std::vector<double>& adaptive = Lines()[0];
  std::vector<double>& weighted = Lines()[1];
  adaptive.resize(static_cast<std::size_t>(nValid), 0);
  weighted.resize(static_cast<std::size_t>(nValid), 0);
  // Needs i of at least 1. The callers keep to that, since they start at bar p and go back no
  // further than bar 1.
  const auto step = [&weighted](std::int32_t i) {
    return std::abs(weighted[static_cast<std::size_t>(i)] - weighted[static_cast<std::size_t>(i) - 1]);
  };
  double dVolatility = 0;
  bool bSteps = false;
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  m_pdbData->GoToIndex(nFrom);
  for (std::int32_t i = nFrom; i < nValid; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Written first, because the change, the steps and the average below all read this entry.
    changes.Write(1, i, AverageAtCursor(m_Average));
    double er = 0;
    if (i >= p) {
      const double dChange = std::abs(weighted[at] - weighted[at - static_cast<std::size_t>(p)]);
      // The sum of the last p steps rolls on: the newest step enters and the oldest leaves.
      if (!bSteps) {
        dVolatility = 0;
        for (std::int32_t n = 0; n < p; ++n) dVolatility += step(i - n);
        bSteps = true;
      } else {
        dVolatility += step(i) - step(i - p);
      }
      // Averages of 10, 12, 11, 13 over p = 3 change by 3 in steps that add up to 5, a ratio of
      // 0.6. A flat stretch has no steps and counts as 0.
      er = dVolatility != 0 ? dChange / dVolatility : 0;
    }
    // With 2 and 30 the constant runs from about 0.004 at ratio 0 to 0.444 at ratio 1; squaring
    // slows the line most when the ratio is low.
    const double c = std::pow(slow + (fast - slow) * er, 2);
    // Each value builds on the one before, so a change at one bar carries on to the end. Bar 0
    // starts as if the value before it were 0.
    const double dValue = i == 0 ? c * weighted[0] : adaptive[at - 1] + c * (weighted[at] - adaptive[at - 1]);
    changes.Write(0, i, dValue);
    m_pdbData->Next();
    progress.Report(i, nValid);
  }
  return bFull ? -1 : changes.Result();
}

// Separation.

TAverageSeparationCalc::TAverageSeparationCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TDerivedAverageCalc(nID, IndicatorType::itAvgSeparation, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TAverageSeparationCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaType"))
    m_kaType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  m_Average = RequestAverage(m_nPeriod, m_kaType);
}

// An update that starts within the warm-up is the whole history.
std::int32_t TAverageSeparationCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t n = m_nPeriod;
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  std::vector<double>& line = Lines()[0];
  if (!m_pdbData || !m_Average || n < 1 || nSize < n) {
    line.clear();
    return -1;
  }
  const bool bFull = nStart == 0;
  // Entry i belongs to bar i + n - 1: with n = 4, bar 10 is entry 7 and bar 3 is entry 0.
  const std::int32_t nFirst = bFull ? 0 : nStart - n + 1;
  // A start beyond the end of the line would leave a gap, so that too becomes a full run. The
  // nested call has start 0 and can't come back here.
  if (!bFull && (nFirst <= 0 || nFirst > std::ssize(line))) {
    CreateIndicatorValues();
    return 0;
  }
  TLineTail tail(line, static_cast<std::size_t>(nSize - n + 1));
  // The start lies past the last bar, so there is nothing to compute.
  if (nFirst >= tail.Size()) return tail.Result();
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  m_pdbData->GoToIndex(bFull ? n - 1 : nStart);
  for (std::int32_t i = nFirst; i < tail.Size(); ++i) {
    double a = 0;
    const bool bAverage = m_Average->GetValue(this, a);
    const double dClose = m_pdbData->GetValueByType(c_vtClose);
    // A close of 105 or of 95 against an average of 100 both give 5, as the side is dropped. A
    // zero average gives 0 instead of a division by it.
    tail.Write(i, bAverage && a != 0 ? std::abs(dClose / a - 1) * 100 : 0);
    m_pdbData->Next();
    progress.Report(i, tail.Size());
  }
  return bFull ? -1 : tail.Result();
}

}  // namespace velmar
