// The day as the server reports it: daily records, cancelled trades and previous closes.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "indicators/framework/projected_volume.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/market/serie_item_texts.h"
#include "platform/number_text.h"
#include "series/daily_history.h"

namespace velmar {
namespace {

// Applies the server's daily records, cancelled trades and previous closes to the day. AddQuotes
// applies a whole batch through ApplySignal, then recalculates, sends and notifies once.
// UpdateDaily decides by market date whether a record continues the session, starts a new one or
// belongs to an older one; AddNewQuoteToList then keeps the latest two days. AddLastClose holds a
// record back until m_nUpdateDaily shows that a daily record has come, and UpdateDaily then hands
// it in again. Errors are caught per step and reported, so one bad signal does not stop the batch.
constexpr std::size_t c_nDaysKept = 2;
// The count starts again with each change of the connection, so the first four records after every
// reconnect are logged.
constexpr std::int64_t c_nUpdatesLogged = 4;
constexpr std::int64_t c_nSlowPhase = 500 * NanosPerMilli;

// What the phases of one batch took, in nanoseconds.
struct TPhases {
  // The time since the previous phase ended.
  std::int64_t Lap() {
    // The watch is never restarted. With readings of 3 ms and then 5 ms, the second call returns 2
    // and nTotal stays at 5, the time since the start.
    const std::int64_t before = std::exchange(nTotal, Watch.ElapsedNanos());
    return nTotal - before;
  }
  bool IsSlow() const {
    // The total has its own limit because many short phases can add up: three of 400 ms pass 1 s
    // although none reaches 500 ms. It also covers the laps that no field keeps.
    return nTotal >= NanosPerSecond || nUpdate > c_nSlowPhase ||
           std::max({nAddQuote, nVolume, nNotify}) >= c_nSlowPhase;
  }

  TStopwatch Watch;
  std::int64_t nTotal = 0;
  std::int64_t nUpdate = 0;
  std::int64_t nAddQuote = 0;
  std::int64_t nVolume = 0;
  std::int64_t nNotify = 0;
};

void LogDiscarded(const TAssetIdentifier& AssetID, std::span<const QuoteAssetSignal> signals) {
  for (const TQuoteSignalKind kind : {TQuoteSignalKind::qskTrade, TQuoteSignalKind::qskQuoteCancel}) {
    // These two kinds fall into the default case of ApplySignal and have no effect. They are
    // counted over the batch, so there is one line per kind and not one per signal.
    if (const auto count = std::ranges::count(signals, kind, &QuoteAssetSignal::QuoteType)) {
      AppendLogError("TCalcAssetQuote.AddQuotes: {} | Type={} Discarded={}", AssetID.ToString(),
                     TradeSignalTypeToStr(kind), count);
    }
  }
}

void SubtractTrade(const IntraSignal& trade, double& volume, std::int64_t& quantity, std::uint32_t& trades) {
  volume -= trade.sVol;
  quantity -= trade.nQtd;
  // The count is unsigned, so taking 1 from 0 would give 4294967295.
  if (trades > 0) --trades;
}

}  // namespace

void TCalcAssetQuote::AddQuotes(std::span<const QuoteAssetSignal> lstQuotes) {
  TPhases phases;
  // Only the first signal of a batch is looked at for a trace, and its stamp replaces one that is
  // still pending.
  if (!lstQuotes.empty() && lstQuotes.front().TimeStamp.bTracking) {
    m_qttTimeStamp = lstQuotes.front().TimeStamp;
    m_qttTimeStamp.nTimeStampCalcArrive = GetNanoTickCount();
  }
  bool changed = false;
  // The |= does not short-circuit, so every signal is applied even after one has changed the day.
  for (const QuoteAssetSignal& signal : lstQuotes) changed |= ApplySignal(signal);
  phases.nUpdate = phases.Lap();
  LogDiscarded(GetAssetID(), lstQuotes);

  if (changed) {
    phases.nAddQuote = phases.Lap();
    UpdateProjections();
    phases.nVolume = phases.Lap();
    // Only a traced quote, one of a sample, keeps its time of sending, so only such a quote reads the clock.
    SendQuote(m_qttTimeStamp.bTracking ? GetNanoTickCount() : 0);
  }
  // The level check and the listeners run for every batch, also when nothing changed.
  CheckLevel();
  // This lap is thrown away, so that sending and the level check are not counted as time of the
  // listeners.
  phases.Lap();
  NotifyCotationChange();
  phases.nNotify = phases.Lap();

  if (!phases.IsSlow()) return;
  LogCalcPerformance(
      fmt::format("TCalcAssetQuote.AddQuotes: [{}] Count: {} | Update={} AddQuote={} Volume={} Notify={}", AssetText(),
                  lstQuotes.size(), MicrosecondsToLogText(phases.nUpdate), MicrosecondsToLogText(phases.nAddQuote),
                  MicrosecondsToLogText(phases.nVolume), MicrosecondsToLogText(phases.nNotify)),
      phases.nTotal);
}

bool TCalcAssetQuote::ApplySignal(const QuoteAssetSignal& Signal) {
  switch (Signal.QuoteType) {
    case TQuoteSignalKind::qskDailyQuote: {
      const auto& daily = std::get<TSerieItem>(Signal.Signal).As<DailyQuoteSignalRec>();
      TMarketSession session;
      const bool changed = UpdateDaily(daily, session, daily.nLastTradeQnt, daily.TradeType);
      // The history gets the record even if the quote did not change, because a record of an older
      // session still belongs in the bars. It needs the market date that UpdateDaily has just put
      // into session.
      if (IDailyHistory* data = m_Parent.Data()) data->AddQuoteDaily(daily, session.dtMarket);
      return changed;
    }
    case TQuoteSignalKind::qskCancel: return DeleteTrade(std::get<IntraSignal>(Signal.Signal));
    case TQuoteSignalKind::qskDaily:
      // This kind is not expected here, and the flag limits the report to one per quote object.
      if (std::exchange(m_bLogNewDailySignal, false)) {
        TExceptionObject::SilentException(this, "TCalcAssetQuote.AddQuotes: Got NewDailySignal");
      }
      return false;
    case TQuoteSignalKind::qskQuote:
      TExceptionObject::SilentException(
          this, "TCalcAssetQuote.AddQuotes: Signal.QuoteType should not be qstQuote DataSeriesId=" +
                    Signal.DataSerieID.ToString());
      return false;
    default: return false;
  }
}

void TCalcAssetQuote::UpdateProjections() {
  m_dAverage = CalcAveragePrice();
  // Cleared first, so no projection of an earlier session remains when the current date lies
  // outside the session.
  m_dVolProj = 0;
  if (!m_MarketSession.IsInSession(Date())) return;
  m_dVolProj =
      GetProjectedVolume(GetAssetID(), TSerieLevel::lvDay, HourOf(m_MarketSession.GetDisplayOpenTime()),
                         HourOf(m_MarketSession.GetDisplayCloseTime()), GetCurrentDailyQuote().sVolume, Date());
}

void TCalcAssetQuote::CheckLevel() {
  Guarded(
      [this] {
        const bool aboveOne = GetClose() > 1;
        // Only a crossing of 1 is announced: 0.98 to 1.02 is, 1.02 to 1.05 is not. A close of
        // exactly 1 counts as the lower level.
        if (std::exchange(m_bLocalIncrement, aboveOne) != aboveOne) NotifyLevelChange(GetAssetID());
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(
            this,
            fmt::format("TCalcAssetQuote.AddQuotes Could not notify Level Change :{} Error={}", AssetText(), error));
      });
}

bool TCalcAssetQuote::UpdateDaily(const DailyQuoteRec& Daily, TMarketSession& Session, std::int64_t nLastQtd,
                                  TTradeType LastTradeType) {
  bool changed = false;
  const auto update = [&] {
    Session = m_Parent.GetMarketSession(Daily.dtDate, true);
    m_dtLastDaily = Daily.dtDate;
    // While there is no quote yet, any record is taken as part of the current day, so the first
    // one does not set off a change of day.
    const bool sameDay = Session.dtMarket == m_MarketSession.dtMarket || m_qidQuoteID.IsNull();
    if (sameDay || Session.dtMarket > m_MarketSession.dtMarket) {
      // The session and the closes must be settled before the record enters the list, as ChangeDay
      // still reads the day that ends.
      sameDay ? RefreshMarketTime({Daily.dtDate}) : ChangeDay(Daily);
      AddNewQuoteToList(Daily);
      if (LastTradeType != TTradeType::ttNone) m_TradeType = LastTradeType;
      m_nLastQtd = nLastQtd;
      changed = true;
    } else {
      // A record of an older session gives only its adjustment. In a session of the 10th, a record
      // of the 9th sets the previous adjustment and leaves the list alone.
      m_dAjusteAnterior = Daily.sAjuste;
    }
    m_qidLastQuoteID = std::max(m_qidLastQuoteID, {Daily.dtDate});
    // Sent without a time, so a trace stays for the send at the end of AddQuotes.
    if (changed) SendQuote();
    if (m_nUpdateDaily++ < c_nUpdatesLogged) LogFirstUpdates(Daily);
    // This has to follow the increment above, or AddLastClose would see a count of 0 and hold the
    // record back again. The exchange empties the slot before the call.
    if (m_acDelayedCloseSignal) AddLastClose(*std::exchange(m_acDelayedCloseSignal, std::nullopt));
  };
  Guarded(update, [&](const std::string& error) {
    TExceptionObject::SilentException(this, fmt::format("TCalcAssetQuote.UpdateDaily: AssetID= {} QDaily= {} Erro= {}",
                                                        AssetText(), DailyQuoteRecToStr(Daily), error));
  });
  return changed;
}

// The day that ends is still the current record.
void TCalcAssetQuote::ChangeDay(const DailyQuoteRec& Daily) {
  // Saved first, because RefreshMarketTime may clear it once the new session is in place.
  const double adjustedClose = m_dAdjustedClose;
  RefreshMarketTime({Daily.dtDate});
  // A live asset gets its new closes from the server.
  if (m_Parent.Replay()) {
    m_Closes.dDay = GetClose();
    // In a replay the day that ends supplies the closes. With a close of 20 and an adjusted close
    // of 19.8 they become 20 and 19.8; without an adjusted close both become 20.
    m_AdjustedCloses.dDay = adjustedClose != 0 ? adjustedClose : m_Closes.dDay;
    m_dAdjustedClose = 0;
    if (IDailyHistory* data = m_Parent.Data()) {
      UpdateQuarterCloses(*data);
      UpdatePeriodCloses(*data);
    }
    SendLastClose();
  }
  LogCalcPerformance(fmt::format("TCalcAssetQuote.UpdateDaily: ChangeDay {} | {} LastClose:{} ALastClose:{}",
                                 AssetText(), DateTimeToLogStr(Daily.dtDate), FloatToStr(m_Closes.dDay),
                                 FloatToStr(m_AdjustedCloses.dDay)));

  // The current record is still that of the ended day, so its adjustment becomes the previous one.
  // After AddNewQuoteToList it would be the new day's.
  m_dAjusteAnterior = GetAjuste();
  // The threshold is one unit of the last decimal, 0.01 with two float digits, so a rounding
  // remainder does not count as an adjustment.
  if (m_dAjusteAnterior == 0 && std::fabs(Daily.sAjuste) > IntPower(10, -m_Parent.FloatDigits())) {
    AppendLogPerformance(
        fmt::format("#Log#AdjustBMF TCalcAssetQuote.UpdateDaily: Ajuste recebido do servidor - AssetID={} Ajuste={}",
                    AssetText(), FloatToStr(Daily.sAjuste)),
        PerformanceLogType::pltVelmar, 0);
  }
}

void TCalcAssetQuote::LogFirstUpdates(const DailyQuoteRec& Daily) const {
  LogCalcPerformance(fmt::format(
      "TCalcAssetQuote.UpdateDaily {} : {} OpenL:{} MaxL:{} MinL:{} CloseL:{} AdjustL:{}    {}", AssetText(),
      DateTimeToLogStr(GetMarketDate(Date())), FloatToStr(Daily.dOpen), FloatToStr(Daily.dMax), FloatToStr(Daily.dMin),
      FloatToStr(Daily.dClose), FloatToStr(m_dAjusteAnterior), DailyQuoteRecToStr(Daily)));
}

void TCalcAssetQuote::AddNewQuoteToList(const DailyQuoteRec& Daily) {
  if (m_lstQuotes.size() < c_nDaysKept) return m_lstQuotes.push_back(Daily);
  DailyQuoteRec& older = m_lstQuotes.front();
  DailyQuoteRec& newer = m_lstQuotes.back();
  const TDateTime day = DateOf(Daily.dtDate);
  // Days are compared without their time. With the 9th and 10th kept, a record of the 10th
  // replaces the newer, one of the 11th pushes the 9th out, one of the 9th replaces the older, and
  // one of the 8th is only logged.
  if (day >= DateOf(newer.dtDate)) {
    if (day > DateOf(newer.dtDate)) older = newer;
    newer = Daily;
  } else if (day >= DateOf(older.dtDate)) {
    older = Daily;
  } else {
    AppendLogVelmar("TCalcAssetQuote.AddNewQuoteToList: Quote Not Added AssetID={} m_lstQuotes.Count={} NewQuote={}",
                    AssetText(), m_lstQuotes.size(), DailyQuoteRecToStr(Daily));
  }
}

void TCalcAssetQuote::RefreshSession(TDateTime dtDate) {
  // The session moves forward only: a date up to the end of its after-market keeps it, which also
  // spares the lookup for most records of a day.
  if (CompareDateTimeMS(dtDate, m_MarketSession.dtEndAfter) <= 0) return;
  m_MarketSession = m_Parent.GetMarketSession(dtDate, true);
  LogCalcPerformance(fmt::format("TCalcAssetQuote.RefreshMarketTime : Session Change : {} {}", AssetText(),
                                 m_MarketSession.ToString()));
}

void TCalcAssetQuote::RefreshMarketTime(TQuoteIdentifier qidQuote) {
  RefreshSession(qidQuote.dtDate);
  // This needs the session refreshed just above. An adjusted close from before the current opening
  // belongs to an earlier session and must not answer for this one.
  if (m_dAdjustedClose != 0 && m_MarketSession.GetOpenTime() > m_dtLastCloseRec) m_dAdjustedClose = 0;
  // The maxima keep a late record from moving the identifiers back.
  m_qidQuoteID = std::max(m_qidQuoteID, qidQuote);
  m_qidLastSession = std::max(m_qidLastSession, m_qidQuoteID);
  m_qidLastQuoteID = std::max(m_qidLastQuoteID, m_qidQuoteID);
}

bool TCalcAssetQuote::DeleteTrade(const IntraSignal& Trade) {
  bool changed = false;
  const auto subtract = [&] {
    const TMarketSession session = m_Parent.GetMarketSession(Trade.dtDate, true);
    DailyQuoteRec& day = m_lstQuotes[CurrentIndex()];
    // After-market trades are left alone, as the fields reduced below are those of the regular
    // session. The day must also be in the session of the trade, or another day's totals would
    // shrink.
    if (session.IsInAfterMarket(Trade.dtDate) || !session.IsInSession(day.dtDate)) return;
    // Only totals are reduced; open, maximum, minimum and close stay. Cancelling a buyer's trade
    // of 10 worth 200 turns 1000, 50 and 3 trades into 800, 40 and 2, and the buyer totals fall by
    // the same amounts.
    SubtractTrade(Trade, day.sVolume, day.nQtd, day.nNegocios);
    if (Trade.TradeType == TTradeType::ttBuyer) SubtractTrade(Trade, day.sAgrVolBuy, day.nAgrQtdBuy, day.nAgrNegBuy);
    if (Trade.TradeType == TTradeType::ttSeller)
      SubtractTrade(Trade, day.sAgrVolSell, day.nAgrQtdSell, day.nAgrNegSell);
    changed = true;
  };
  Guarded(subtract, [&](const std::string& error) {
    TExceptionObject::SilentException(this, fmt::format("TCalcAssetQuote.DeleteTrade: Asset: {} Signal:{} {}",
                                                        AssetText(), IntraSignalToStr(Trade), error));
  });
  return changed;
}

void TCalcAssetQuote::AddLastClose(const AssetCloseRec& AssetClose) {
  if (m_nUpdateDaily == 0) {
    // There is one slot, so a newer record replaces one that is still waiting.
    m_acDelayedCloseSignal = AssetClose;
    return LogCalcPerformance(fmt::format("TCalcAssetQuote.AddLastClose: {} | Delayed until DailySignal", AssetText()));
  }
  Guarded([&] { ApplyLastClose(AssetClose); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(
                this, fmt::format("TCalcAssetQuote.AddLastClose: AssetID= {} Erro= {}", AssetText(), error));
          });
}

void TCalcAssetQuote::ApplyLastClose(const AssetCloseRec& AssetClose) {
  const AssetCloseRec& rec = AssetClose;
  // The values are matched by position, so their order must follow the fields of TCloses, with the
  // after-market close last.
  m_Closes = {rec.dLastDayClose,  rec.dLastWeekClose,     rec.dLastMonthClose,
              rec.dLastYearClose, rec.dLast12MonthsClose, rec.dAfterLastClose};
  m_AdjustedCloses = {rec.dAdjustedLastDayClose,  rec.dAdjustedLastWeekClose,     rec.dAdjustedLastMonthClose,
                      rec.dAdjustedLastYearClose, rec.dAdjustedLast12MonthsClose, rec.dAdjustedAfterLastClose};
  m_dAdjustedLastTrim = rec.dAdjustedLastTriClose;
  m_dAdjustedLastSem = rec.dAdjustedLastSemClose;
  m_dAdjustedLast3M = rec.dAdjustedLast3MonthsClose;
  m_dAdjustedLast6M = rec.dAdjustedLast6MonthsClose;
  // Trades do not pass through the quote, so their two counts are always 0.
  LogCalcPerformance(fmt::format(
      "TCalcAssetQuote.AddLastClose: {} LastClose:{} ALastClose:{} Date:{} D:{} T:0 LC:{} DL3M:{} DL6M:{} FT:0 "
      "Close: {} AClose: {} LastTrade: {} AfterClose: {} AAfterClose: {}",
      AssetText(), FloatToStr(m_Closes.dDay), FloatToStr(m_AdjustedCloses.dDay), DateTimeToLogStr(rec.dtToday),
      m_nUpdateDaily, m_nUpdateLastClose, FloatToStr(m_dAdjustedLast3M), FloatToStr(m_dAdjustedLast6M),
      FloatToStr(rec.dLastClose), FloatToStr(rec.dAdjustedLastClose), DateTimeToLogStr(rec.dtLastTrade),
      FloatToStr(rec.dAfterLastClose), FloatToStr(rec.dAdjustedAfterLastClose)));

  m_qidLastSession = std::max(m_qidLastSession, {rec.dtToday});
  const TExchangeManager& exchanges = m_Parent.ExchangeManager();
  const bool isBrazilian = exchanges.IsBovespa(m_Parent.Bolsa()) || exchanges.IsBMF(m_Parent.Bolsa());
  // Cleared first, so an adjusted close from an earlier record cannot outlive this one.
  m_dAdjustedClose = 0;
  // Only a trade after the opening proves that the close is of this session. With an opening at
  // 10:00, a last trade at 10:05 keeps the adjusted close; one at 9:50, or none, leaves it at 0.
  if (isBrazilian && rec.dtLastTrade != 0 && rec.dtLastTrade > m_MarketSession.GetOpenTime()) {
    m_qidQuoteID = {rec.dtLastTrade};
    // RefreshMarketTime compares this time with the opening to decide when the adjusted close
    // expires.
    m_dtLastCloseRec = rec.dtLastTrade;
    m_dAdjustedClose = rec.dAdjustedLastClose;
  }
  SendQuote();
  SendLastClose();
  NotifyCotationChange();
  // Counted after the log line, which therefore shows how many records were applied before this
  // one.
  ++m_nUpdateLastClose;
}

}  // namespace velmar
