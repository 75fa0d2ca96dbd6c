// The quote of an asset that has daily bars: what it takes from them, and what it writes back.
#include <fmt/format.h>

#include "calc/calc_asset.h"
#include "calc/calc_log.h"
#include "core/log_text.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "series/daily_history.h"

namespace velmar {
namespace {

// A null history counts as an empty one, so callers test the count alone and may dereference the
// pointer once it is above zero.
std::int32_t DailyCount(IDailyHistory* data) { return data ? data->GetAbsoluteDailyCount() : 0; }

// Before the first bar, that bar's open.
double GetAdjustedCloseAtOrBefore(IDailyHistory& data, TDateTime date) {
  // The index is negative when no bar lies at or before the date. Days without a bar need no
  // handling of their own: with bars on Thursday and Friday, asking for Sunday gives Friday's
  // close. An empty history gives 0.
  const std::int32_t index = data.FindLastBar([&](TDateTime bar) { return CompareDateTimeMS(bar, date) <= 0; });
  if (index >= 0) return data.GetDailyBar(index, TBarPrices::Adjusted).dClose;
  return DailyCount(&data) > 0 ? data.GetDailyBar(0, TBarPrices::Adjusted).dOpen : 0;
}

// Length of the calendar year reached by going back one year: from a date in 2025 that is 2024,
// hence 366 days.
int DaysOfPastYear(TDateTime now) { return DaysInAYear(YearOf(now - DaysInAYear(YearOf(now)))); }

// The first day of the quarter, or of the half, in which the date lies.
TDateTime StartOfPeriod(TDateTime date, int months) {
  // The integer division rounds down to the period's first month: August with 3 months gives 7 / 3
  // * 3 + 1 = 7, July; May with 6 months gives 4 / 6 * 6 + 1 = 1, January.
  return EncodeDate(YearOf(date), (MonthOf(date) - 1) / months * months + 1, 1);
}

}  // namespace

void TCalcAssetQuote::UpdatePeriodCloses(IDailyHistory& Data) {
  const TDateTime now = ExchangeNow();
  const auto closeBefore = [&](TDateTime start) { return GetAdjustedCloseAtOrBefore(Data, start - 1); };
  // Both sets of closes take the same adjusted price here, unlike the day's closes, which
  // LoadPreviousDay reads from the raw and the adjusted bar separately.
  m_AdjustedCloses.dWeek = m_Closes.dWeek = closeBefore(StartOfTheWeek(now));
  m_AdjustedCloses.dMonth = m_Closes.dMonth = closeBefore(StartOfTheMonth(now));
  m_AdjustedCloses.dYear = m_Closes.dYear = closeBefore(StartOfTheYear(now));
  m_AdjustedCloses.d12Months = m_Closes.d12Months = closeBefore(now - DaysOfPastYear(now));
}

void TCalcAssetQuote::UpdateQuarterCloses(IDailyHistory& Data) {
  const TDateTime now = ExchangeNow();
  // Integer division: a past year of 366 days gives 91 and 183, one of 365 gives 91 and 182.
  const int quarterDays = DaysOfPastYear(now) / 4;
  const int halfDays = DaysOfPastYear(now) / 2;
  m_dAdjustedLastTrim = GetAdjustedCloseAtOrBefore(Data, StartOfPeriod(now, 3));
  m_dAdjustedLastSem = GetAdjustedCloseAtOrBefore(Data, StartOfPeriod(now, 6));
  m_dAdjustedLast3M = GetAdjustedCloseAtOrBefore(Data, now - quarterDays - 1);
  m_dAdjustedLast6M = GetAdjustedCloseAtOrBefore(Data, now - halfDays - 1);
}

void TCalcAssetQuote::InitializeData() {
  if (IDailyHistory* data = m_Parent.Data(); DailyCount(data) > 0) {
    LoadFromHistory(*data);
  } else {
    AddNewQuoteToList({});
  }
  SendQuote();
  SendLastClose();
}

// Needs at least one bar, which InitializeData checks, since the last one is read without a test.
void TCalcAssetQuote::LoadFromHistory(IDailyHistory& Data) {
  const DailyQuoteRec last = Data.GetDailyBar(DailyCount(&Data) - 1, TBarPrices::Adjusted);
  const auto trade = Data.GetLastTrade();
  // A last trade inside the session of the last bar's day gives the exact market time. Otherwise
  // the bar's date serves, but not when it would move the quote id backwards.
  if (trade && m_Parent.GetMarketSession(last.dtDate, true).IsInSession(trade->dtDate)) {
    RefreshMarketTime(trade->QuoteID());
  } else if (m_qidQuoteID <= TQuoteIdentifier{last.dtDate}) {
    RefreshMarketTime({last.dtDate});
  }
  // Market time and session are refreshed before LoadPreviousDay, which compares m_qidLastSession
  // with m_MarketSession to pick its bar.
  RefreshSession(Date());
  AddNewQuoteToList(last);

  LoadPreviousDay(Data);
  m_dAverage = CalcAveragePrice();
  UpdateQuarterCloses(Data);
  UpdatePeriodCloses(Data);
}

void TCalcAssetQuote::ClearPreviousDay() { m_Closes.dDay = m_AdjustedCloses.dDay = m_dAjusteAnterior = 0; }

void TCalcAssetQuote::LoadPreviousDay(IDailyHistory& Data) {
  const std::int32_t count = DailyCount(&Data);
  if (count < 2) {
    // The after-hours closes are marked as absent with NegInfinity, while ClearPreviousDay zeroes
    // the day's values and leaves these alone.
    m_Closes.dAfter = m_AdjustedCloses.dAfter = NegInfinity;
    return ClearPreviousDay();
  }
  // Outside replay the day counts as started; in replay it does so once the last session id is
  // past the session's open.
  const bool hasStarted = !m_Parent.Replay() || m_qidLastSession > TQuoteIdentifier{m_MarketSession.GetOpenTime()};
  const bool lastIsToday = hasStarted && m_qidLastSession.dtDate < m_MarketSession.dtEndAfter;
  // If the last bar is today's own, yesterday is the one before it: of 10 bars, index 8 is read
  // instead of 9. The count of at least 2 keeps the index from going negative.
  const std::int32_t barsBack = lastIsToday ? 2 : 1;
  const DailyQuoteRec raw = Data.GetDailyBar(count - barsBack, TBarPrices::Raw);
  const DailyQuoteRec adjusted = Data.GetDailyBar(count - barsBack, TBarPrices::Adjusted);
  m_Closes.dDay = raw.dClose;
  m_Closes.dAfter = raw.dCloseAfter;
  m_AdjustedCloses.dDay = adjusted.dClose;
  m_AdjustedCloses.dAfter = adjusted.dCloseAfter;
  m_dAjusteAnterior = raw.sAjuste;
  LogCalcPerformance(fmt::format(
      "TCalcAssetQuote.InitializeData{}: {} LastClose:{} ALastClose:{} LastCloseAfter:{} ALastCloseAfter:{} {} {}",
      barsBack, AssetText(), FloatToStr(raw.dClose), FloatToStr(adjusted.dClose), FloatToStr(raw.dCloseAfter),
      FloatToStr(adjusted.dCloseAfter), DateTimeToLogStr(m_qidLastSession.dtDate),
      DateTimeToLogStr(m_MarketSession.dtEndAfter)));
}

void TCalcAssetQuote::UpdateHistory() {
  // A replay outside the CME group reloads everything from the bars instead of storing the live
  // record.
  if (m_Parent.Replay() && !m_Parent.ExchangeManager().IsCMEGroup(m_Parent.Bolsa())) return InitializeData();

  IDailyHistory* data = m_Parent.Data();
  const std::int32_t count = DailyCount(data);
  if (count > 0 && !m_qidQuoteID.IsNull() && m_nUpdateDaily > 0) StoreToday(*data);
  if (count < 2) {
    ClearPreviousDay();
  } else if (m_MarketSession.GetOpenTime() == 0) {
    // Without an open time, the last two bars are run through UpdateDaily, older first, with an
    // empty session.
    TMarketSession session;
    for (const std::int32_t index : {count - 2, count - 1}) {
      UpdateDaily(data->GetDailyBar(index, TBarPrices::Adjusted), session, 0, TTradeType::ttNone);
    }
  }
  RefreshLastQuote();
}

// The live record is newer than the history's last bar of the same day.
void TCalcAssetQuote::StoreToday(IDailyHistory& Data) {
  const TDateTime market = GetMarketDate(Date());
  // A last bar of another day is left untouched, and nothing is added.
  if (market != DateOf(Data.GetDailyBar(DailyCount(&Data) - 1, TBarPrices::Raw).dtDate)) return;
  const DailyQuoteRec today = GetTodayDailyRecord();
  Data.AddQuoteDaily(today, market);
  LogCalcPerformance(fmt::format("TCalcAssetQuote.UpdateHistory {} : {} Open:{} Max:{} Min:{} Close:{}", AssetText(),
                                 DateTimeToLogStr(market), FloatToStr(today.dOpen), FloatToStr(today.dMax),
                                 FloatToStr(today.dMin), FloatToStr(today.dClose)));
}

DailyQuoteRec TCalcAssetQuote::GetTodayDailyRecord() const {
  DailyQuoteRec today = GetCurrentDailyQuote();
  today.dtDate = m_dtLastDaily;
  today.nQuoteNumber = 0;
  return today;
}

void TCalcAssetQuote::ResetDaily() {
  // Stores under the session's market date without comparing it with the last bar, as StoreToday
  // does.
  if (IDailyHistory* data = m_Parent.Data()) data->AddQuoteDaily(GetTodayDailyRecord(), m_MarketSession.dtMarket);
}

void TCalcAssetQuote::SetQuoteIDFromGoBack(TQuoteIdentifier a_qidValue) {
  if (!m_Parent.ExchangeManager().IsReplay(GetAssetID())) return;
  LogCalcPerformance(fmt::format("TCalcAssetQuote.SetQuoteIDFromGoBack | OldQuoteID={} NewQuoteID= {}",
                                 m_qidQuoteID.ToString(), a_qidValue.ToString()));
  // Unlike LoadFromHistory, this accepts an id older than the current one, so it is limited to
  // replay assets.
  m_qidQuoteID = a_qidValue;
}

}  // namespace velmar
