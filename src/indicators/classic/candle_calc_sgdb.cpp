/*
 * Fills one line with the seconds each bar lasted and another with each bar's number since the
 * last restart. Durations run to the next bar, the session's end or a reference clock, so a new
 * bar also changes the one before it. The counter restarts by calendar day or year, and its full
 * pass carries a running count while the real-time pass finds each number from the year's first
 * bar or the previous value. It moves the shared series cursor to read market days and puts it
 * back afterwards.
 */
#include "indicators/classic/candle_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "assets/custom_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

// True for weekly, monthly and yearly bars only. A daily bar goes through the same-day tests in
// BarDuration.
bool IsDailyOrLonger(TSerieLevel Level) {
  return IsOneOf(Level, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear);
}

TDateTime DateOf(TCustomCalcSGDB& Serie, std::int32_t i) {
  TDateTime dtDate = 0;
  Serie.GetBasicDate(i, dtDate, false, false);
  return dtDate;
}

// The whole part of a TDateTime is its day and the fraction its time, so equal floors mean the
// same day.
bool SameDay(TDateTime a, TDateTime b) { return std::floor(a) == std::floor(b); }

}  // namespace

// Candle duration.

TTimeCandleCalc::TTimeCandleCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itTimeCandle, a_pdbData, std::move(lstParams), 1, 0, false) {}

double TTimeCandleCalc::DurationBetween(TDateTime dtA, TDateTime dtB) {
  try {
    if (CompareDateTimeMS(dtA, dtB) < 0) std::swap(dtA, dtB);
    std::int64_t nSeconds = 0;
    // TDateTime differences are in days. From 730 days on, the seconds are counted from January 1
    // of the later date's year instead of from the earlier date.
    if (dtA - dtB < 730) {
      nSeconds = SecondsBetween(dtA, dtB);
    } else {
      nSeconds = SecondsBetween(dtA, EncodeDate(YearOf(dtA), 1, 1));
    }
    if (m_pdbData->GetLevel() == TSerieLevel::lvMinute) {
      // Keeps a pause in trading from stretching a minute bar: an offset of 5 caps it at 300
      // seconds, and an offset below 1 counts as 1.
      nSeconds = std::min<std::int64_t>(nSeconds, std::int64_t{std::max(m_pdbData->GetOffset(), 1)} * 60);
    }
    return static_cast<double>(nSeconds);
  } catch (const std::exception&) {
    return 0;
  }
}

// Without an asset the session is not known: the day's end stands for it.
TDateTime TTimeCandleCalc::SessionEnd(TDateTime dtDate) {
  TCustomAsset* asset = m_pdbData->GetAsset();
  const TDateTime dtEnd = asset ? asset->GetFinalDateDisplay(dtDate) : 0;
  // A final date of 0 or less means no known session, and the next midnight takes its place.
  return dtEnd > 0 ? dtEnd : std::floor(dtDate) + 1;
}

TDateTime TTimeCandleCalc::ReferenceClock() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // A replayed asset is measured against the replay's clock; the local clock serves only when
  // there is no daemon.
  const bool bReplay = exchanges && exchanges->IsReplay(m_pdbData->AssetID());
  return daemon ? daemon->ServerClock(bReplay) : Now();
}

double TTimeCandleCalc::BarDuration(std::int32_t i, TDateTime dtNow) {
  const std::int32_t v = m_pdbData->GetValidSize();
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  const TDateTime dtBar = DateOf(*m_pdbData, nFirst + i);
  const bool bLong = IsDailyOrLonger(m_pdbData->GetLevel());
  if (i + 1 < v) {
    const TDateTime dtNext = DateOf(*m_pdbData, nFirst + i + 1);
    // A bar followed by one on another day ends with its session, so the night is not counted:
    // from 17:55 with a session end of 18:00 it lasts 300 seconds. Longer bars run on to the next
    // bar's date.
    return DurationBetween(bLong || SameDay(dtBar, dtNext) ? dtNext : SessionEnd(dtBar), dtBar);
  }
  const TDateTime dtEnd = SessionEnd(dtBar);
  TDateTime dtReference = dtNow;
  // After the close the clock keeps running but the bar does not, so its duration stops at the
  // session's end.
  if (SameDay(dtNow, dtBar) && dtNow > dtEnd) dtReference = dtEnd;
  // For the other levels, a clock already on another day also gives way to the session's end.
  return DurationBetween(bLong || SameDay(dtReference, dtBar) ? dtReference : dtEnd, dtBar);
}

void TTimeCandleCalc::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  line.assign(static_cast<std::size_t>(std::max(v, 0)), 0);
  if (v == 0) return NotificaProgress(100);
  FindCalcAsset(m_pdbData->AssetID(), true);
  const TDateTime dtNow = ReferenceClock();
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t i = 1; i < v; ++i) {
    // A bar's duration needs its successor's date, so each step writes the bar before; the last
    // one follows after the loop.
    line[static_cast<std::size_t>(i - 1)] = BarDuration(i - 1, dtNow);
    progress.Report(i, v);
  }
  line.back() = BarDuration(v - 1, dtNow);
  NotificaProgress(100);
}

std::int32_t TTimeCandleCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  if (line.empty() || !m_pdbData) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t v = m_pdbData->GetValidSize();
  if (std::ssize(line) < v) line.resize(static_cast<std::size_t>(v), 0);
  const TDateTime dtNow = ReferenceClock();
  const std::int32_t i0 = nStart - (m_pdbData->GetSize() - v);
  const auto last = static_cast<std::int32_t>(line.size()) - 1;
  // The start lies beyond the line, so there is nothing to write and -1 reports no change.
  if (i0 > last) return -1;
  TLineChanges changes(Lines());
  // A 0 counts as a change: it may stand for a duration not yet known.
  const auto write = [&](std::int32_t j) {
    const double value = BarDuration(j, dtNow);
    if (value == 0) {
      line[static_cast<std::size_t>(j)] = 0;
      changes.Mark(0, j);
    } else {
      changes.Write(0, j, value);
    }
  };
  for (std::int32_t i = std::max(i0, 0); i <= last; ++i) {
    // The bar before the start may have been measured to the clock while it was last; now it has a
    // successor. With start 7 and last position 9, the positions written are 6, 7, 8 and 9.
    if (i >= 1) write(i - 1);
    if (i == last) write(i);
  }
  return changes.Result();
}

// Candle counter.

TContadorCandleCalcSGDBU::TContadorCandleCalcSGDBU(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itContadorCandle, a_pdbData, std::move(lstParams), 1, 0, false) {
  if (const TCalcDaemon* daemon = g_CalcDaemon) m_TimeZoneManager = daemon->TimeZoneManager();
  // The manager now holds a pointer to this object, which the destructor has to withdraw.
  if (m_TimeZoneManager) m_TimeZoneManager->AddSubscribe(this);
}

TContadorCandleCalcSGDBU::~TContadorCandleCalcSGDBU() {
  if (m_TimeZoneManager) m_TimeZoneManager->RemoveSubscribe(this);
}

void TContadorCandleCalcSGDBU::OnChangeLocalTime() { OnNewData(nullptr, 0, TDataChangeAction::caFull, 0); }

TDateTime TContadorCandleCalcSGDBU::ShownDate(std::int32_t i) {
  const TDateTime dtDate = DateOf(*m_pdbData, i);
  // The conversion can move a bar across midnight, and so change where the intraday count
  // restarts.
  if (!TRuvTimeZoneManager::ShowLocalTime() || !m_TimeZoneManager || !m_pdbData->AssetID().IsForeignMarket()) {
    return dtDate;
  }
  return m_TimeZoneManager->ToLocalTime(m_pdbData->AssetID().nBolsa, dtDate);
}

namespace {

// The market day of the bar under the cursor; its own day when the series knows no session.
TDateTime MarketDay(TCustomCalcSGDB& Serie) {
  const TDateTime dtMarket = Serie.GetMarketSession().dtMarket;
  return dtMarket > 0 ? dtMarket : std::floor(Serie.GetDate());
}

}  // namespace

void TContadorCandleCalcSGDBU::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // This line covers the whole series, not just its valid bars, so line positions and series
  // indexes are the same.
  line.assign(static_cast<std::size_t>(std::max(s, 0)), 0);
  if (s == 0) return NotificaProgress(100);
  const TSerieLevel level = m_pdbData->GetLevel();
  // MarketDay reads the bar under the cursor, so the loop has to move it; the position is restored
  // at the end.
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  std::int32_t nCounter = 1;
  for (std::int32_t i = 0; i < s; ++i) {
    if (level == TSerieLevel::lvYear) {
      line[static_cast<std::size_t>(i)] = i + 1;
      continue;
    }
    line[static_cast<std::size_t>(i)] = nCounter++;
    if (i + 1 >= s) break;
    if (IsOneOf(level, TSerieLevel::lvDay, TSerieLevel::lvWeek, TSerieLevel::lvMonth)) {
      m_pdbData->GoToIndex(i);
      // Restarts when the next bar's date falls in a later year than this bar's market day: after
      // a bar of December 30, one of January 2 is number 1.
      if (YearOf(DateOf(*m_pdbData, i + 1)) > YearOf(MarketDay(*m_pdbData))) nCounter = 1;
    } else if (std::floor(ShownDate(i + 1)) > std::floor(ShownDate(i))) {
      nCounter = 1;
    }
  }
  m_pdbData->GoToIndex(nBack);
  NotificaProgress(100);
}

// The first bar of the year is the first whose market day lies in it, wherever the search by date lands.
std::int32_t TContadorCandleCalcSGDBU::YearCount(std::int32_t i) {
  m_pdbData->GoToIndex(i);
  const std::int32_t nYear = YearOf(MarketDay(*m_pdbData));
  // Only a starting point for the search; the two loops after it move to the year's first bar. The
  // cursor is left moved, and the caller restores it.
  m_pdbData->GoToQuoteID({EncodeDate(nYear, 1, 1), 0});
  std::int32_t j = m_pdbData->GetActualIndex();
  while (j < i && YearOf(MarketDay(*m_pdbData)) < nYear) m_pdbData->GoToIndex(++j);
  // Goes back while the previous bar is still in the year. A series that begins in mid-year stops
  // at bar 0 and counts from there.
  while (j > 0) {
    m_pdbData->GoToIndex(j - 1);
    if (YearOf(MarketDay(*m_pdbData)) < nYear) break;
    --j;
  }
  // Both ends count: with the year's first bar at 2, bar 250 is number 249.
  return i - j + 1;
}

std::int32_t TContadorCandleCalcSGDBU::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (s == 0) return nStart;
  std::vector<double>& line = Lines()[0];
  line.resize(static_cast<std::size_t>(s), 0);
  const TSerieLevel level = m_pdbData->GetLevel();
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  for (std::int32_t i = std::max(nStart, 0); i < s; ++i) {
    if (level == TSerieLevel::lvYear) {
      line[static_cast<std::size_t>(i)] = i + 1;
    } else if (IsOneOf(level, TSerieLevel::lvDay, TSerieLevel::lvWeek, TSerieLevel::lvMonth)) {
      line[static_cast<std::size_t>(i)] = YearCount(i);
    } else {
      const bool bNewDay = i == 0 || std::floor(ShownDate(i - 1)) < std::floor(ShownDate(i));
      // Builds on the previous bar's number, so bars must be taken in ascending order and the
      // value before nStart must already be right. YearCount needs no earlier value.
      line[static_cast<std::size_t>(i)] = bNewDay ? 1 : line[static_cast<std::size_t>(i - 1)] + 1;
    }
  }
  m_pdbData->GoToIndex(nBack);
  return nStart;
}

}  // namespace velmar
