/*
 * Computes two trading setups as five parallel lines each, together with the readers that fetch
 * entries at the cursor. The first setup compares a short and a long average and runs a small
 * state machine over the slope of the short one, either in full or from the changed bar on. The
 * second combines a short-period RSI with two averages and writes signal codes. An average of
 * period P has its entry j at valid bar j + P - 1, so lines of different periods are matched by
 * converting through the bar.
 */
#include "indicators/classic/setup_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_bars.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

using enum RuvAverageType;

// The entry at an index, 0 outside the list.
double EntryOrZero(const std::vector<double>& list, std::int64_t nIndex) {
  // Lets callers convert an index between lines without checking whether the other line reaches
  // that bar.
  return nIndex >= 0 && nIndex < std::ssize(list) ? list[static_cast<std::size_t>(nIndex)] : 0;
}

// The state of the nine-period setup after a bar, from the state before it (its bits read after rounding).
double Transition(double dBefore, double dSlope, double dSlopeBefore, bool bHigherHigh, bool bLowerLow) {
  // Bits 1, 4 and 16 are the states a later call acts on, tested in this order; 2 and 8 only mark
  // the bar's higher high or lower low and do not steer the next step.
  const auto bits = Round(dBefore);
  // From state 1 a falling slope leads to 4 before the higher high is considered. A higher high
  // with a slope that does not fall gives 16 + 2 = 18, and with a falling slope 4 + 2 = 6.
  if (bits & 1) return (dSlope < 0 ? 4 : bHigherHigh ? 16 : 1) + (bHigherHigh ? 2 : 0);
  // The mirror case: a lower low gives 16 + 8 = 24 unless the slope has turned up, which gives 1 +
  // 8 = 9.
  if (bits & 4) return (dSlope > 0 ? 1 : bLowerLow ? 16 : 4) + (bLowerLow ? 8 : 0);
  // State 16 waits for the slope to change direction, and a slope of exactly 0 before the move
  // counts as a change. After 18, slopes of 0.3 and then -0.1 lead to 4.
  if (bits & 16) {
    if (dSlopeBefore >= 0 && dSlope < 0) return 4;
    return dSlopeBefore <= 0 && dSlope > 0 ? 1 : 16;
  }
  // Out of state 0 only a strict change of sign counts, so a series starts without a state until
  // its slope first turns.
  if (dSlopeBefore < 0 && dSlope > 0) return 1;
  return dSlopeBefore > 0 && dSlope < 0 ? 4 : 0;
}

// Any other kind of value falls back to the close.
TSerieValueType PriceKind(TSerieValueType vtType) {
  return IsOneOf(vtType, bar::Open, bar::High, bar::Low) ? vtType : bar::Close;
}

RuvAverageType AverageKind(const ParamRec& param) { return static_cast<RuvAverageType>(param.AsInteger()); }

}  // namespace

// The nine-period exponential average setup.

TMediaMovel9ExpCalcSGDB::TMediaMovel9ExpCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itMM9Exp, a_pdbData, std::move(lstParams), 5, 0, false) {
  SetDoubleValued(true);
}

void TMediaMovel9ExpCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nShortPeriod")) m_nShortPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nLongPeriod")) m_nLongPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nMediaMovel9Offset")) m_nOffSet = p->AsInteger();
  if (const ParamRec* p = FindParam("kaShortType")) m_kaShortType = AverageKind(*p);
  if (const ParamRec* p = FindParam("kaLongType")) m_kaLongType = AverageKind(*p);
  if (const ParamRec* p = FindParam("vtType")) m_vtType = static_cast<TSerieValueType>(p->AsInteger());
  // Runs last because it needs the short period, and it overwrites the long period read above.
  DeriveLongPeriod();
}

// The long average spans the short one's bars of a longer time frame: a 7-hour day of minute bars, a week of days.
void TMediaMovel9ExpCalcSGDB::DeriveLongPeriod() {
  const std::int32_t s = m_nShortPeriod;
  // Zero stays in force for an unusable short period, a missing base or another level, and both
  // calculations take it as the sign to clear the lines.
  m_nLongPeriod = 0;
  if (s <= 0 || !m_pdbData) return;
  switch (m_pdbData->GetLevel()) {
    case TSerieLevel::lvMinute:
      // Five-minute bars with a short period of 9 give 420 / 5 · 9 = 756. The lower bound of 1
      // prevents a division by zero.
      m_nLongPeriod = static_cast<std::int32_t>(Round(420.0 / std::max(m_pdbData->GetOffset(), 1) * s));
      break;
    case TSerieLevel::lvDay: m_nLongPeriod = 5 * s; break;
    case TSerieLevel::lvWeek: m_nLongPeriod = 4 * s; break;
    case TSerieLevel::lvMonth: m_nLongPeriod = 12 * s; break;
    default: break;
  }
}

// Expects both averages to be finished from the given entries on. Bars must reach back to the bar
// before the first short entry written, and nFirstBar is the valid bar held by Bars[0].
void TMediaMovel9ExpCalcSGDB::WriteStates(std::int32_t nFromLong, std::int32_t nFromShort,
                                          const std::vector<TCandle>& Bars, std::int32_t nFirstBar) {
  const std::int32_t L = m_nLongPeriod;
  const std::int32_t S = m_nShortPeriod;
  TDoubleListArray& lines = Lines();
  for (std::int32_t j = std::max(nFromLong, 0); j < std::ssize(lines[0]); ++j) {
    // Long entry j and short entry j + L - S stand at the same bar: with S = 9 and L = 45, long
    // entry 0 and short entry 36 are both at bar 44. The flag is 1 while the short average is
    // below the long one.
    lines[2][j] = EntryOrZero(lines[1], j + L - S) >= lines[0][j] ? 0 : 1;
  }
  const auto nShort = static_cast<std::int32_t>(lines[1].size());
  // Starts at 1 at the earliest, because slope and state both read entry j - 1; an update relies
  // on that entry being kept from the last run.
  for (std::int32_t j = std::max(nFromShort, 1); j < nShort; ++j) {
    lines[4][j] = lines[1][j] - lines[1][j - 1];
    const TCandle& bar = Bars[static_cast<std::size_t>(j + S - 1 - nFirstBar)];
    const TCandle& before = Bars[static_cast<std::size_t>(j + S - 2 - nFirstBar)];
    lines[3][j] =
        Transition(lines[3][j - 1], lines[4][j], lines[4][j - 1], bar.dHigh > before.dHigh, bar.dLow < before.dLow);
  }
}

void TMediaMovel9ExpCalcSGDB::CreateIndicatorValues() {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t L = m_nLongPeriod;
  const std::int32_t S = m_nShortPeriod;
  TDoubleListArray& lines = Lines();
  // L is 0 whenever the short period is not positive, so this test covers that case as well.
  if (!m_pdbData || L == 0 || L >= v || S >= v) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  lines[0] = ReadValues(*m_pdbData, PriceKind(m_vtType), nFirst, nFirst + v);
  // The raw prices must be copied before the next call turns lines[0] into the average in place.
  lines[1] = lines[0];
  TAverageCalcSGDB::CalcAverageList(lines[0], L, m_kaLongType, nullptr);
  TAverageCalcSGDB::CalcAverageList(lines[1], S, m_kaShortType, this);
  // The state lines have one entry per valid bar, more than the averages fill, and the rest stays
  // 0.
  for (std::size_t k = 2; k < 5; ++k) lines[k].assign(static_cast<std::size_t>(v), 0);
  // Both paths compare highs and lows to the cent.
  std::vector<TCandle> bars;
  for (const TBarOHLC& bar : ReadPrices(*m_pdbData, nFirst, nFirst + v)) {
    bars.push_back({RoundTo(bar.dHigh, -2), RoundTo(bar.dLow, -2)});
  }
  WriteStates(0, 1, bars, 0);
  NotificaProgress(100);
}

std::int32_t TMediaMovel9ExpCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t L = m_nLongPeriod;
  const std::int32_t S = m_nShortPeriod;
  TDoubleListArray& lines = Lines();
  if (!m_pdbData || L == 0 || L >= v || S >= v) {
    for (auto& line : lines) line.clear();
    return -1;
  }
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  const std::int32_t i = nStart - nFirst;
  // A full run is needed when no average entry precedes the changed bar, or when bars were
  // skipped. lines[0] still has its old length here, so its size + L - 1 is the old number of
  // valid bars; a single new bar equals it and passes. The test must therefore come before the
  // resizing.
  if (i < 1 || i < L || i < S || i > std::ssize(lines[0]) + L - 1) {
    CreateIndicatorValues();
    return 0;
  }
  for (std::size_t k = 2; k < 5; ++k) lines[k].resize(static_cast<std::size_t>(v), 0);
  lines[0].resize(static_cast<std::size_t>(v - L + 1), 0);
  lines[1].resize(static_cast<std::size_t>(v - S + 1), 0);
  const std::int32_t j0L = i - L + 1;
  const std::int32_t j0S = i - S + 1;
  // Entry j of an average covers the bars from j on, so the smaller of the two start entries is
  // also the first price bar needed.
  const std::int32_t nRawFirst = std::min(j0L, j0S);
  const std::vector<double> raw = ReadValues(*m_pdbData, PriceKind(m_vtType), nFirst + nRawFirst, nFirst + v);
  TLineChanges changes(lines);
  SmoothTail(changes, 0, lines[0], raw, nRawFirst, j0L, L, Ord(m_kaLongType));
  SmoothTail(changes, 1, lines[1], raw, nRawFirst, j0S, S, Ord(m_kaShortType));
  // The state lines are not aligned to the end: their first changed entry counts by its bar.
  const std::vector<double> before(lines[3].begin() + j0S, lines[3].end());
  std::vector<TCandle> bars;
  // Starts one bar before the change, since the first transition compares highs and lows with the
  // previous bar.
  for (const TBarOHLC& bar : ReadPrices(*m_pdbData, nFirst + i - 1, nFirst + v)) {
    bars.push_back({RoundTo(bar.dHigh, -2), RoundTo(bar.dLow, -2)});
  }
  WriteStates(j0L, j0S, bars, i - 1);
  std::int32_t nResult = changes.Result();
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (before[k] == lines[3][j0S + k]) continue;
    // Turns a short entry into the long entry of the same bar, the index the result is given in:
    // with S = 9 and L = 45, short entry 40 stands at bar 48 and becomes 4. Bars before the first
    // long entry are clamped to 0.
    const auto nEntry = static_cast<std::int32_t>(j0S + k + S - 1 - L + 1);
    nResult = nResult < 0 ? std::max(nEntry, 0) : std::min(nResult, std::max(nEntry, 0));
    // Entries are visited in ascending order, so the first difference is already the smallest.
    break;
  }
  return nResult;
}

// Gives a valid-bar number, not an entry of an average; it is negative without a reference series,
// with empty lines, or when the offset reaches back past the first valid bar.
std::int32_t TMediaMovel9ExpCalcSGDB::CursorEntry() {
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie) return -1;
  const std::int32_t nValid = serie->GetActualIndex() + serie->GetValidSize() - serie->GetSize();
  return std::min(nValid, static_cast<std::int32_t>(Lines()[3].size()) - 1) - m_nOffSet;
}

bool TMediaMovel9ExpCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  if (Lines()[0].empty() || Lines()[3].empty() || CursorEntry() < 0) return false;
  // The single value is the close under the cursor; the averages come from GetDoubleValue. A
  // non-negative CursorEntry() has already shown that the reference series exists.
  a_sValue = ReferenceSerie()->GetValueByType(bar::Close);
  return true;
}

bool TMediaMovel9ExpCalcSGDB::GetDoubleValue(const TCustomCalcSGDB*, double& a_sValue1, double& a_sValue2) {
  a_sValue1 = a_sValue2 = 0;
  const std::int32_t a = Lines()[0].empty() ? -1 : CursorEntry();
  const std::int32_t nShort = a - m_nShortPeriod + 1;
  const std::int32_t nLong = a - m_nLongPeriod + 1;
  // The first test keeps nLong from being negative, so only its upper end remains to be checked.
  if (a < m_nLongPeriod - 1 || nShort < 0 || nShort >= std::ssize(Lines()[1]) || nLong >= std::ssize(Lines()[0])) {
    return false;
  }
  a_sValue1 = Lines()[1][static_cast<std::size_t>(nShort)];
  a_sValue2 = Lines()[0][static_cast<std::size_t>(nLong)];
  return true;
}

// The RSI(2) setup.

TIFR2Calc::TIFR2Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itIFR2, a_pdbData, std::move(lstParams), 5, 0, false) {
  SetDoubleValued(true);
}

void TIFR2Calc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("vtType")) m_vtType = static_cast<TValueType>(p->AsInteger());
  if (const ParamRec* p = FindParam("nTrendPeriod")) m_nTrendPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaTrendType")) m_kaTrendType = AverageKind(*p);
  if (const ParamRec* p = FindParam("nShortTrendPeriod")) m_nShortTrendPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaShortTrendType")) m_kaShortTrendType = AverageKind(*p);
  if (const ParamRec* p = FindParam("nIFRPeriod")) m_nIFRPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nIFRAveragePeriod")) m_nIFRAveragePeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaIFRAverageType")) m_kaIFRAverageType = AverageKind(*p);
  if (const ParamRec* p = FindParam("sIRFbands")) m_sIRFbands = p->AsDouble();
  if (const ParamRec* p = FindParam("bFiltred")) m_bFiltred = p->Value != 0;
  if (const ParamRec* p = FindParam("nOffSet")) m_nOffset = p->AsInteger();
  // Reserves five percent more than the present number of bars, so that growing lists seldom
  // reallocate; the contents are unaffected.
  const auto nRoom = static_cast<std::size_t>(std::lround((m_pdbData ? m_pdbData->GetValidSize() : 0) * 1.05));
  m_arIFR.reserve(nRoom);
  if (m_bFiltred) m_arIFRAverage.reserve(nRoom);
}

// The gains and losses shrink by (n - 1) / n at each bar, and the move of the bar enters at that weight too.
void TIFR2Calc::CalcIFR(const std::vector<double>& Closes) {
  const std::int32_t n = m_nIFRPeriod;
  const auto v = static_cast<std::int32_t>(Closes.size());
  m_arIFR.clear();
  // The list is already cleared, so a period that does not fit leaves it empty and not stale.
  if (n < 1 || n >= v) return;
  const auto index = [](double gains, double losses) { return losses == 0 ? 100 : 100 - 100 / (gains / losses + 1); };
  double gains = 0;
  double losses = 0;
  for (std::int32_t b = 1; b < n; ++b) {
    const double change = Closes[b] - Closes[b - 1];
    (change > 0 ? gains : losses) += change > 0 ? change : -change;
  }
  // Entry 0 stands at bar n - 1. Closes 10, 11, 10 with n = 2 give 100 here; the loop then halves
  // the gain to 0.5, adds a loss of 0.5 and gives 50.
  m_arIFR.push_back(index(gains, losses));
  const double c = (n - 1.0) / n;
  for (std::int32_t b = n; b < v; ++b) {
    const double change = Closes[b] - Closes[b - 1];
    gains *= c;
    losses *= c;
    (change > 0 ? gains : losses) += c * (change > 0 ? change : -change);
    m_arIFR.push_back(index(gains, losses));
  }
}

void TIFR2Calc::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t nFirst = m_pdbData ? m_pdbData->GetSize() - v : 0;
  // The enumeration follows the value codes: close, open, high, low.
  const auto values = v > 0 ? ReadValues(*m_pdbData, {bar::Close, PriceKind(Ord(m_vtType))}, nFirst, nFirst + v)
                            : std::vector<std::vector<double>>(2);
  CalcIFR(values[0]);
  const std::int32_t T = m_nTrendPeriod;
  const std::int32_t S = m_nShortTrendPeriod;
  const auto average = [&](std::vector<double>& line, std::int32_t nPeriod, RuvAverageType kind) {
    line.clear();
    // A period that does not fit leaves the line empty, and the loops over that line then do
    // nothing.
    if (nPeriod < 1 || nPeriod >= v) return;
    line = values[1];
    TAverageCalcSGDB::CalcAverageList(line, nPeriod, kind, nullptr);
  };
  average(lines[0], T, m_kaTrendType);
  lines[3].assign(lines[0].size(), 0);
  // Trend entry a stands at bar a + T - 1, hence the shift into the closes; a close on or below
  // the average gives 1.
  for (std::size_t a = 0; a < lines[0].size(); ++a) lines[3][a] = values[0][a + T - 1] <= lines[0][a] ? 1 : 0;
  average(lines[1], S, m_kaShortTrendType);
  lines[4].resize(lines[1].size(), 0);
  // Entry 0 has no predecessor and stays 0; a flat average counts as falling.
  for (std::size_t a = 1; a < lines[1].size(); ++a) lines[4][a] = lines[1][a] > lines[1][a - 1] ? 0 : 1;
  const double band = m_sIRFbands;
  if (!m_bFiltred) {
    lines[2].assign(lines[1].size(), 0);
    for (std::int32_t a = 0; a < std::ssize(lines[1]); ++a) {
      // Short entry a stands at bar a + S - 1, which is entry a + S - 2 of a two-period RSI.
      const double r = EntryOrZero(m_arIFR, a + S - 2);
      // The extremes take precedence over a turn of the average. With a band of 10, an RSI of 8
      // gives 1 and 93 gives 2; at 50 a turn to falling gives 3 and a turn to rising 4.
      if (r <= band) {
        lines[2][a] = 1;
      } else if (r >= 100 - band) {
        lines[2][a] = 2;
      } else if (a > 0 && lines[4][a] != lines[4][a - 1]) {
        lines[2][a] = Round(lines[4][a]) == 1 ? 3 : 4;
      }
    }
  } else {
    m_arIFRAverage = m_arIFR;
    TAverageCalcSGDB::CalcAverageList(m_arIFRAverage, m_nIFRAveragePeriod, m_kaIFRAverageType, nullptr);
    lines[2].assign(lines[0].size(), 0);
    for (std::int32_t a = 0; a < std::ssize(lines[0]); ++a) {
      const std::int32_t nR = a + T - 2;
      // The average's entry q stands at RSI entry q + period - 1, so this is the average at the
      // same bar as nR.
      const std::int32_t nM = a + T - m_nIFRAveragePeriod - 1;
      const double r = EntryOrZero(m_arIFR, nR);
      const double m = EntryOrZero(m_arIFRAverage, nM);
      const double rBefore = EntryOrZero(m_arIFR, nR - 1);
      const double mBefore = EntryOrZero(m_arIFRAverage, nM - 1);
      // Code 1 marks the RSI crossing above its average, 2 crossing below. Both comparisons are
      // strict, so two values that were equal on the previous bar give no signal.
      if (m < r && mBefore > rBefore) {
        lines[2][a] = 1;
      } else if (m > r && mBefore < rBefore) {
        lines[2][a] = 2;
      }
    }
  }
  NotificaProgress(100);
}

bool TIFR2Calc::EntryAtCursor(std::size_t nLine, std::int32_t nPeriod, double& a_sValue) {
  a_sValue = 0;
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie) return false;
  const std::int32_t v = serie->GetValidSize();
  if (m_nIFRPeriod <= 0 || m_nIFRPeriod >= v || Lines()[0].empty()) return false;
  // Works in valid-bar numbers like the lines themselves; the offset then shifts the reading back
  // by that many bars.
  const std::int32_t p = std::min(v + serie->GetActualIndex() - serie->GetSize(), v - m_nIFRPeriod + 1) - m_nOffset;
  const std::int32_t nEntry = p - nPeriod + 1;
  const std::vector<double>& line = Lines()[nLine];
  if (nEntry < 0 || nEntry >= std::ssize(line)) return false;
  a_sValue = line[static_cast<std::size_t>(nEntry)];
  return true;
}

bool TIFR2Calc::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  return EntryAtCursor(0, m_nTrendPeriod, a_sValue);
}

bool TIFR2Calc::GetDoubleValue(const TCustomCalcSGDB*, double& a_sValue1, double& a_sValue2) {
  a_sValue2 = 0;
  if (!EntryAtCursor(0, m_nTrendPeriod, a_sValue1)) return false;
  // Its result is ignored on purpose of the return value: the trend average alone decides success,
  // and a missing short average leaves 0.
  EntryAtCursor(1, m_nShortTrendPeriod, a_sValue2);
  return true;
}

}  // namespace velmar
