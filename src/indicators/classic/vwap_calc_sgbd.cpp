/*
 * Computes a weighted average price that starts again at each period, in one loop, Accumulate,
 * which runs from the cursor to the last bar. The callers' work is to put the cursor and m_vsState
 * on a matching bar first. The state holds the sums as they stood before the last bar, so a tick
 * can compute that bar again without counting it twice. For a change further back,
 * m_stBreakIndices gives the first bar of the period to restart from. With LastValue() the line
 * holds a single entry, the latest average.
 */
#include "indicators/classic/vwap_calc_sgbd.h"

#include <array>
#include <cmath>

#include "assets/custom_asset.h"
#include "calc/calc_log.h"
#include "indicators/classic/calc_support.h"
#include "logging/log.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

using enum TSerieLevel;

// Half a millisecond: a moment just before a block's boundary counts in the next block.
constexpr double c_dHalfMillisecond = 5.787037037037037E-9;

// "TypeValue" 0 to 7 as value kinds; any other is the financial average price.
TSerieValueType ValueKindOf(std::int64_t nTypeValue) {
  constexpr std::array<TSerieValueType, 8> c_Kinds{1, 2, 3, 0, 12, 10, 11, 13};
  return nTypeValue >= 0 && nTypeValue < std::ssize(c_Kinds) ? c_Kinds[static_cast<std::size_t>(nTypeValue)]
                                                             : bar::FinancialAverage;
}

}  // namespace

TVWAPCalcSGBD::TVWAPCalcSGBD(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams)
    : TCalcIndicatorData(a_nID, IndicatorType::itVWAP, a_pdbData, std::move(a_lstParams), 1, 0, false),
      m_VWAPDataSerieId(a_pdbData ? a_pdbData->GetDataSerieID() : TDataSerieIdentifier{}) {
  m_stBreakIndices.push_back(0);
  m_bIsValidPeriod = CalcIsValidPeriod();
}

IndicatorType TVWAPCalcSGBD::IndType() const {
  // The type follows the level of the period, so it can change once LoadParams reads
  // "IntervalType"; a level not listed here keeps the type of the base class.
  switch (m_VWAPDataSerieId.Level) {
    case lvMinute: return IndicatorType::itVWAPDate;
    case lvWeek: return IndicatorType::itVWAPWeekly;
    case lvMonth: return IndicatorType::itVWAPMonthly;
    default: return TCalcIndicatorData::IndType();
  }
}

void TVWAPCalcSGBD::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("IntervalType")) {
    m_VWAPDataSerieId.Level = static_cast<TSerieLevel>(static_cast<std::uint8_t>(p->Value));
  }
  if (const ParamRec* p = FindParam("IntradayPeriod"); p && p->AsInteger() > 0) {
    m_VWAPDataSerieId.Offset = p->AsInteger();
  }
  if (const ParamRec* p = FindParam("BarMode")) m_bBarMode = p->AsBoolean();
  if (const ParamRec* p = FindParam("FromTime")) m_bFromTime = p->AsBoolean();
  if (const ParamRec* p = FindParam("FromDateTime")) m_dtFromTime = p->AsDouble();
  if (const ParamRec* p = FindParam("TypeValue")) m_vtType = ValueKindOf(p->Value);
  // Depends on the level, the offset and both modes, so it has to come after they are read; the
  // constructor's answer rests on the defaults.
  m_bIsValidPeriod = CalcIsValidPeriod();
  AppendLogCalc(
      "TVWAPCalcSGBD.LoadParams: {} MainID={} ChartInterval={} ChartOffset={} VWAPLevel={} VWAPOffset={} "
      "TypeValue={} BarMode={} FromTime={} IsValidPeriod={}",
      AssetID().ToString(), MainID(), LevelToDisplayStr(m_pdbData ? m_pdbData->GetLevel() : lvNone),
      m_pdbData ? m_pdbData->GetOffset() : 0, LevelToDisplayStr(m_VWAPDataSerieId.Level), m_VWAPDataSerieId.Offset,
      int{m_vtType}, BoolToLogText(m_bBarMode), BoolToLogText(m_bFromTime), BoolToLogText(m_bIsValidPeriod));
}

// Whether the period can be shown on the chart's interval.
bool TVWAPCalcSGBD::CalcIsValidPeriod() {
  if (m_bBarMode || m_bFromTime || !m_pdbData) return true;
  const TSerieLevel chart = m_pdbData->GetLevel();
  const std::int32_t nOffset = m_pdbData->GetOffset();
  if (!IsCandleLevel(chart)) return true;
  if (chart == m_VWAPDataSerieId.Level && nOffset == m_VWAPDataSerieId.Offset) return true;
  // The chart's bars must be finer than the period. A period of 15 minutes can be shown on
  // 5-minute bars but not on 30-minute ones, and bars in seconds are accepted with any number of
  // minutes.
  switch (m_VWAPDataSerieId.Level) {
    case lvMinute: return (chart == lvMinute && nOffset <= m_VWAPDataSerieId.Offset) || chart == lvSecond;
    case lvDay: return IsIntradayLevel(chart);
    case lvWeek: return IsIntradayLevel(chart) || chart == lvDay;
    default: return IsIntradayLevel(chart) || chart == lvDay || chart == lvWeek;
  }
}

TDateTime TVWAPCalcSGBD::OpenTime(TDateTime dtDate) {
  TCustomAsset* asset = m_pdbData->GetAsset();
  // Without an asset the opening is 0, so the blocks of SamePeriod are counted from midnight.
  return asset ? TimeOf(asset->GetMarketSession(dtDate, true).GetDisplayOpenTime()) : 0;
}

bool TVWAPCalcSGBD::SamePeriod(TDateTime dtAnchor, TDateTime dtDate, TDateTime dtOpen) const {
  if (m_bFromTime || dtAnchor == dtDate) return true;
  if (m_bBarMode) return false;
  const auto block = [&](TDateTime t, double dPeriod) {
    // Blocks are counted from the session's opening. With an opening at 9:00 and 15 minutes, 10:07
    // and 10:14 both fall in block 4, and 10:15 begins block 5. Times are fractions of a day,
    // hence the division of N by 1440 for minutes and by 86400 for seconds.
    return Floor((TimeOf(t) - dtOpen + c_dHalfMillisecond) / dPeriod);
  };
  const double N = m_VWAPDataSerieId.Offset;
  switch (m_VWAPDataSerieId.Level) {
    case lvYear: return StartOfTheYear(dtAnchor) == StartOfTheYear(dtDate);
    case lvMonth: return StartOfTheMonth(dtAnchor) == StartOfTheMonth(dtDate);
    case lvWeek: return StartOfTheWeek(dtAnchor) == StartOfTheWeek(dtDate);
    case lvDay: return SameDate(dtAnchor, dtDate);
    case lvMinute: return N > 0 && SameDate(dtAnchor, dtDate) && block(dtAnchor, N / 1440) == block(dtDate, N / 1440);
    case lvSecond: return N > 0 && SameDate(dtAnchor, dtDate) && block(dtAnchor, N / 86400) == block(dtDate, N / 86400);
    default: return false;
  }
}

void TVWAPCalcSGBD::ResetState() {
  m_vsState = {};
  m_stBreakIndices.assign(1, 0);
}

void TVWAPCalcSGBD::PushBreak(std::int32_t nBar) {
  if (m_bBarMode) return;
  // With only the last value shown, no earlier period can be asked for again, so the new break
  // replaces the old one. From a fixed start the breaks are kept, as the start is the only one to
  // return to.
  if (LastValue() && !m_bFromTime && !m_stBreakIndices.empty()) m_stBreakIndices.pop_back();
  // Keeps the breaks strictly ascending, which RestartIndex needs to search them from the end; a
  // bar already recorded when its period is computed again is not added twice.
  if (!m_stBreakIndices.empty() && m_stBreakIndices.back() >= nBar) return;
  m_stBreakIndices.push_back(nBar);
}

std::int32_t TVWAPCalcSGBD::RestartIndex(std::int32_t nBar) {
  const std::int32_t r = m_vsState.nIndex + 1;
  // The state already covers the bars before r, and r itself may have been open, so it is done
  // again. After 100 bars r is 99, and a start at the new bar 100 still goes back to 99.
  if (nBar >= r) return r;
  if (!m_bBarMode) {
    if (LastValue() || m_bFromTime) {
      nBar = m_stBreakIndices.empty() ? 0 : m_stBreakIndices.back();
    } else {
      std::int32_t nEntry = 0;
      // Drops the periods that begin after the changed bar and keeps the one that contains it.
      // With breaks at 0, 40 and 80, a change at bar 50 removes 80 and restarts at 40, with sums
      // of 0 and nIndex 39.
      while (!m_stBreakIndices.empty()) {
        nEntry = m_stBreakIndices.back();
        m_stBreakIndices.pop_back();
        if (nEntry <= nBar) break;
      }
      m_stBreakIndices.push_back(nEntry);
      nBar = nEntry;
    }
  }
  m_vsState = {.nIndex = nBar - 1};
  return nBar;
}

double TVWAPCalcSGBD::Weight(TCustomCalcSGDB& Serie) const {
  if (m_vtType != bar::FinancialAverage) return Serie.GetValueByType(bar::Volume);
  if (auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(&Serie))
    return static_cast<double>(price->QuantidadeExtended());
  return Serie.GetValueByType(bar::Quantity);
}

std::vector<double>& TVWAPCalcSGBD::PerBar() { return LastValue() && m_bFromTime ? m_FromTimeValueList : Lines()[0]; }

// Σ(weight × price) / Σ weight over the period so far; the price itself while the period has no weight.
void TVWAPCalcSGBD::Accumulate() {
  TCustomCalcSGDB& serie = *m_pdbData;
  double W = m_vsState.dWeightSum;
  double S = m_vsState.dWeightedPriceSum;
  TDateTime dtAnchor = serie.GetDate();
  const std::int32_t nSize = serie.GetSize();
  const std::int32_t nFirst = serie.GetActualIndex();
  for (std::int32_t i = nFirst; i < nSize; ++i) {
    if (i > nFirst) serie.Next();
    const TDateTime dtDate = serie.GetDate();
    if (!SamePeriod(dtAnchor, dtDate, OpenTime(dtDate))) {
      W = S = 0;
      dtAnchor = dtDate;
      PushBreak(i);
    }
    // Saved after a possible reset and before bar i is added. If bar i opens a period, the saved
    // sums are already 0, so a tick that restarts on it does not bring in the period before.
    m_vsState = {W, S, i - 1};
    const double p = serie.GetValueByType(m_vtType);
    const double q = Weight(serie);
    W += q;
    S += q * p;
    // Prices of 10 and 11 with weights of 100 and 300 give 4300 / 400 = 10.75.
    const double value = W != 0 ? S / W : p;
    if (LastValue()) {
      Lines()[0][0] = value;
      if (m_bFromTime) m_FromTimeValueList[i] = value;
    } else {
      Lines()[0][i] = value;
    }
  }
}

void TVWAPCalcSGBD::SizeLines() {
  // Accumulate and SkipBeforeAnchor write by index and do not grow the lists, so this must run
  // before them.
  const auto nSize = static_cast<std::size_t>(m_pdbData->GetSize());
  if (LastValue()) {
    Lines()[0].resize(1);
    if (m_bFromTime) m_FromTimeValueList.resize(nSize);
  } else {
    Lines()[0].resize(nSize);
  }
}

std::int32_t TVWAPCalcSGBD::SkipBeforeAnchor(std::int32_t nBar) {
  TCustomCalcSGDB& serie = *m_pdbData;
  std::vector<double>& list = PerBar();
  serie.GoToIndex(nBar);
  while (serie.GetDate() < m_dtFromTime) {
    list[static_cast<std::size_t>(serie.GetActualIndex())] = NoValue;
    if (LastValue()) Lines()[0][0] = NoValue;
    // The walk stops on the last bar even when that one is still before the start, so callers have
    // to compare its date again.
    if (!serie.Next()) break;
  }
  return serie.GetActualIndex();
}

void TVWAPCalcSGBD::CreateIndicatorValues() {
  ResetState();
  if (!m_bIsValidPeriod || !m_pdbData || m_pdbData->GetSize() == 0) {
    Lines()[0].clear();
    m_FromTimeValueList.clear();
    return NotificaProgress(100);
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  SizeLines();
  if (m_bFromTime) {
    const std::int32_t nBar = SkipBeforeAnchor(0);
    if (serie.GetDate() < m_dtFromTime) {
      // The start lies after the last bar. The state is set just before that bar, so the next tick
      // looks at it again.
      m_vsState.nIndex = nBar - 1;
      return NotificaProgress(100);
    }
  } else if (LastValue()) {
    // From the first bar of the last period.
    serie.NextAll();
    const TDateTime dtLast = serie.GetDate();
    while (serie.GetActualIndex() > 0) {
      TDateTime dtBefore = 0;
      serie.GetBasicDate(serie.GetActualIndex() - 1, dtBefore, false, false);
      if (!SamePeriod(dtBefore, dtLast, OpenTime(dtLast))) break;
      serie.Prior();
    }
  } else {
    serie.PriorAll();
  }
  // Accumulate records only the breaks it meets after its first bar, so the first one is recorded
  // here.
  PushBreak(serie.GetActualIndex());
  Accumulate();
  NotificaProgress(100);
}

std::int32_t TVWAPCalcSGBD::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (nStart <= 0) {
    CreateIndicatorValues();
    return nStart;
  }
  if (!m_bIsValidPeriod || !m_pdbData || m_pdbData->GetSize() == 0) {
    Lines()[0].clear();
    ResetState();
    return -1;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  SizeLines();
  std::int32_t b = RestartIndex(std::min(nStart, serie.GetSize() - 1));
  serie.GoToIndex(b);
  if (m_bFromTime && serie.GetDate() < m_dtFromTime) {
    b = SkipBeforeAnchor(b);
    if (serie.GetDate() < m_dtFromTime) return LastValue() ? 0 : b;
    // Later corrections then restart at the first bar from the fixed start, not at bar 0.
    PushBreak(b);
  }
  Accumulate();
  // The result is the first changed entry, and with LastValue() entry 0 is the only one.
  return LastValue() ? 0 : b;
}

}  // namespace velmar
