/*
 * Holds an asset's trades in the order of their identifiers and tells views and derived series of
 * what changes. A real-time delivery is first sorted into trades to append and items that touch
 * stored trades, then applied in that order and reported. History comes as a batch that is merged
 * according to where its ends lie against the stored trades, saved, and reported as one full
 * change. A request spans from the last consistent identifier, or a fallback, up to the first
 * real-time trade. Code that changes the stored trades resets the remembered last accessed quote
 * before it reports.
 */
#include "series/trade_data_serie.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/serie_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "series/bar_building.h"
#include "series/calc_adjust_asset.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowNs = 500 * NanosPerMilli;
constexpr std::int64_t c_nThreadDelayNs = NanosPerSecond;
constexpr std::int32_t c_nMaxDaysToRequest = 10;
constexpr std::int32_t c_nWorkingDaysToKeep = 2;
constexpr double c_dTradeStartFactor = 2.0;

// The payload's identifier, for a trade or a cancellation.
TQuoteIdentifier SignalQuoteID(const QuoteAssetSignal& signal) {
  if (const auto* trade = std::get_if<IntraSignal>(&signal.Signal)) return trade->QuoteID();
  if (const auto* cancel = std::get_if<TradeCancel>(&signal.Signal)) return {cancel->dtDate, cancel->nTradeNumber};
  return {};
}

// Two stored trades of the same identifier that still differ.
bool SameTradeValues(const IntraSignal& a, const IntraSignal& b) {
  // Called once the identifiers match. Just the fields named here count: a trade that differs
  // elsewhere is treated as a repeat and changes nothing. The comparison of prices and volumes is
  // exact.
  return a.dPrice == b.dPrice && a.nQtd == b.nQtd && a.sVol == b.sVol && a.nBuyAgent == b.nBuyAgent &&
         a.nSellAgent == b.nSellAgent && a.TradeType == b.TradeType;
}

bool IsAggressor(TTradeType type) { return type == TTradeType::ttBuyer || type == TTradeType::ttSeller; }

}  // namespace

TTradeDataSerie::TTradeDataSerie(IPriceSerieData& a_Data)
    : TCustomDataSerie(a_Data, nullptr, TSerieLevel::lvTrade, 1, 1, TFrequencySerieUpdate::fsuRealTime) {}

std::unique_ptr<TTradeDataSerie> TTradeDataSerie::Create(IPriceSerieData& a_Data) {
  auto serie = TCustomDataSerie::Create<TTradeDataSerie>(a_Data);
  if (serie->m_DaysToRequest != 0) {
    AppendLogCalc("TTradeDataSerie.Create: {} | DaysToRequest={}", serie->ToString(), serie->m_DaysToRequest);
  }
  // Stored trades without a last consistent identifier give no point from which to complete them,
  // so they are dropped. GetSerieRequestBeginDate then finds an empty series and starts from the
  // first real-time trade's day, or from a number of sessions back.
  if (serie->m_DataSerie && serie->m_DataSerie->Count() > 0 && serie->m_qidLastConsistent.IsNull()) {
    TExceptionObject::SilentException(
        serie.get(),
        fmt::format("TTradeDataSerie: {} Bad serie Create | DataSerie.Count={} LastConsistent={}", serie->ToString(),
                    serie->m_DataSerie->Count(), serie->m_qidLastConsistent.ToString()));
    serie->m_DataSerie->Clear();
    serie->ResetLastAccessedQuote();
  }
  return serie;
}

// Reading.

std::optional<IntraSignal> TTradeDataSerie::TradeAt(std::int32_t nIndex) {
  // An index without a trade and a read that throws both end as an empty result. The getters below
  // build on this and answer 0, or ttNone for the trade type.
  std::optional<IntraSignal> trade;
  Guarded(
      [&] {
        TByteSpan item;
        if (GetData(nIndex, item)) trade = ItemAs<IntraSignal>(item);
      },
      [](const std::string&) {});
  return trade;
}

TDateTime TTradeDataSerie::GetDate(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  return trade ? trade->dtDate : 0;
}

double TTradeDataSerie::GetPrice(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  if (!trade) return 0;
  // The adjustment depends on the trade's own date. Without an adjusting object, or when this
  // series does not adjust locally, the stored price goes out as it is; GetCloseRaw skips the
  // adjustment in all cases.
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return trade->dPrice;
  return adjust->AjustaPreco(false, trade->dtDate, trade->dPrice);
}

double TTradeDataSerie::GetCloseRaw(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  return trade ? trade->dPrice : 0;
}

double TTradeDataSerie::GetVolume(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  return trade ? trade->sVol : 0;
}

std::int64_t TTradeDataSerie::GetQuantidade(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  if (!trade) return 0;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return trade->nQtd;
  return adjust->AjustaQuantidade(false, trade->dtDate, trade->nQtd);
}

Extended TTradeDataSerie::GetQuantidadeExtended(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  if (!trade) return 0;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return static_cast<Extended>(trade->nQtd);
  return adjust->AjustaQuantidadeExtended(trade->dtDate, static_cast<Extended>(trade->nQtd));
}

std::int32_t TTradeDataSerie::GetBuyAgent(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  return trade ? trade->nBuyAgent : 0;
}

std::int32_t TTradeDataSerie::GetSellAgent(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  return trade ? trade->nSellAgent : 0;
}

TTradeType TTradeDataSerie::GetTradeType(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(nIndex);
  return trade ? trade->TradeType : TTradeType::ttNone;
}

std::optional<IntraSignal> TTradeDataSerie::AggressorTradeAt(std::int32_t nIndex) {
  std::optional<IntraSignal> trade = TradeAt(nIndex);
  // A trade of a kind other than buyer or seller is hidden here, so the volume, quantity and count
  // getters below read 0 for it.
  if (trade && !IsAggressor(trade->TradeType)) trade.reset();
  return trade;
}

// Either side reads the trade's own values when an aggressor made it; the kind tells which side that was.
double TTradeDataSerie::GetVolBuy(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = AggressorTradeAt(nIndex);
  return trade ? trade->sVol : 0;
}
double TTradeDataSerie::GetVolSell(std::int32_t nIndex) { return GetVolBuy(nIndex); }
std::int64_t TTradeDataSerie::GetQtdBuy(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = AggressorTradeAt(nIndex);
  return trade ? trade->nQtd : 0;
}
std::int64_t TTradeDataSerie::GetQtdSell(std::int32_t nIndex) { return GetQtdBuy(nIndex); }
std::int64_t TTradeDataSerie::GetNegBuy(std::int32_t nIndex) { return AggressorTradeAt(nIndex) ? 1 : 0; }
std::int64_t TTradeDataSerie::GetNegSell(std::int32_t nIndex) { return GetNegBuy(nIndex); }

TDateTime TTradeDataSerie::GetMinRequestDate() { return GetFirstQuoteID().dtDate; }

// Real-time intake.

void TTradeDataSerie::Report(std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem) {
  NotificaNewData(nIndex, action, pOldItem);
  if (m_DataSerie) NotificaDataSeries(*m_DataSerie, nIndex, action, pOldItem);
}

void TTradeDataSerie::SendEditStatistic(std::string_view strKind) {
  if (m_nSendStatitic <= 0) return;
  SendStatistic(TVelmarStatisticType::stEditInsertTrade, strKind, m_DataSerieID.AssetID.ToString());
  --m_nSendStatitic;
}

// A date so far off that it cannot be compared is a fault of the feed: said once, then ignored.
bool TTradeDataSerie::Comparable(const IntraSignal& trade) {
  if (IsValidSearchDate(trade.dtDate)) return true;
  if (m_bOverflowRaised) return false;
  // Set before the throw, so the first such trade raises the exception and the later ones just
  // return false, which AddTrade turns into -1.
  m_bOverflowRaised = true;
  throw EDataUException(fmt::format("CompareDateTime Integer Overflow({})", ToString()));
}

// Places a trade by its identifier against the last stored one: later means append, equal means
// edit, earlier means a search that ends in an edit or an insertion. The result is the index
// touched, or -1 when nothing changed.
std::int32_t TTradeDataSerie::AddTrade(const IntraSignal& pTrade, bool bNotify) {
  if (!m_DataSerie || !Comparable(pTrade)) return -1;
  TPageDataSerie& serie = *m_DataSerie;
  const IntraSignal trade = pTrade;
  const bool bWasEmpty = serie.Count() == 0;
  const IntraSignal lastBefore = bWasEmpty ? IntraSignal{} : ItemAs<IntraSignal>(serie.Last());
  IntraSignal old = lastBefore;
  std::int32_t r = -1;
  TDataChangeAction action = TDataChangeAction::caNothing;
  if (bWasEmpty || trade.QuoteID() > lastBefore.QuoteID()) {
    r = serie.Add(trade);
    action = TDataChangeAction::caAdded;
    // A zero quantity is logged each time; a zero volume is logged just while m_bLogNoVolume is
    // set, and either log line clears it.
    if (!bWasEmpty && (trade.nQtd == 0 || (trade.sVol == 0 && m_bLogNoVolume))) {
      AppendLogError("TTradeDataSerie.AddTrade Serie={} Volume={} Qtd={}", ToString(), FloatToStr(trade.sVol),
                     +trade.nQtd);
      m_bLogNoVolume = false;
    }
  } else if (trade.QuoteID() == lastBefore.QuoteID()) {
    if (SameTradeValues(trade, lastBefore)) return -1;
    r = serie.Count() - 1;
    serie.PutItem(r, trade);
    action = TDataChangeAction::caEdited;
    SendEditStatistic("Edit Last");
  } else {
    std::int32_t pos = -1;
    if (serie.Find(trade.QuoteID(), pos)) {
      const IntraSignal stored = ItemAs<IntraSignal>(serie.GetItem(pos));
      if (SameTradeValues(trade, stored)) return -1;
      old = stored;
      serie.PutItem(pos, trade);
      r = pos;
      action = TDataChangeAction::caEdited;
      SendEditStatistic("Edit Middle");
    } else {
      // After a failed search pos is the last trade before the wanted place. With 10, 20 and 30
      // stored, 25 leaves pos at 1 and goes in at 2; a trade before all others leaves -1 and goes
      // in at 0.
      r = pos + 1;
      serie.Insert(r, trade);
      action = TDataChangeAction::caInserted;
      SendEditStatistic("Insert");
    }
  }
  ResetLastAccessedQuote();
  // For an edit, old is the replaced version. For an append or an insertion it holds the former
  // last trade, if there was one, which NotificaNewData does not hand on as an earlier version.
  if (bNotify && r >= 0) Report(r, action, RecordBytes(old));
  return r;
}

std::int32_t TTradeDataSerie::DelTrade(const TradeCancel& pTradeCancel) {
  if (!m_DataSerie) return -1;
  TPageDataSerie& serie = *m_DataSerie;
  std::int32_t pos = -1;
  if (!serie.Find(TQuoteIdentifier{pTradeCancel.dtDate, pTradeCancel.nTradeNumber}, pos)) return -1;
  // Copied before the deletion, as the listeners need the cancelled values. The reported index
  // then belongs to the trade that followed, or lies one past the end when the last one went.
  const IntraSignal old = ItemAs<IntraSignal>(serie.GetItem(pos));
  serie.Delete(pos);
  ResetLastAccessedQuote();
  Report(pos, TDataChangeAction::caDeleted, RecordBytes(old));
  return pos;
}

std::int32_t TTradeDataSerie::AddQuote(TByteSpan a_pQuote, bool) {
  QuoteAssetSignal signal{.DataSerieID = m_DataSerieID, .QuoteType = TQuoteSignalKind::qskTrade};
  signal.Signal = ItemAs<IntraSignal>(a_pQuote);
  return AddQuotes(std::span(&signal, 1), true);
}

std::int32_t TTradeDataSerie::AddQuotes(std::span<const QuoteAssetSignal> lstQuotes, bool) {
  if (!m_DataSerie) {
    AppendLogError("TTradeDataSerie.AddQuotes: {} | DataSerie is nil", ToString());
    return -1;
  }
  const TStopwatch total;
  const TDelivery delivery = SortDelivery(lstQuotes);
  const std::int64_t nDelayFill = total.ElapsedNanos();
  for (std::size_t kind = 0; kind < delivery.arDiscarded.size(); ++kind) {
    if (delivery.arDiscarded[kind] == 0) continue;
    // The last slot gathers the kinds that have no slot of their own: of 7 slots, 0 to 5 carry a
    // kind's name and slot 6 is written as Unknown.
    const std::string text = kind + 1 < delivery.arDiscarded.size()
                                 ? TradeSignalTypeToStr(static_cast<TQuoteSignalKind>(kind))
                                 : std::string("Unknown");
    AppendLogError("TTradeDataSerie.AddQuotes: {} | Type={} Discarded={}", ToString(), text,
                   delivery.arDiscarded[kind]);
  }

  const TDeliveryOutcome outcome = ApplyDelivery(delivery);
  if (const std::int64_t elapsed = total.ElapsedNanos(); elapsed >= c_nSlowNs) {
    LogCalcPerformance(fmt::format("TTradeDataSerie.AddQuotes: {} | Count={} BurstCount={} NonBurstAddCount={} "
                                   "NonBurstDelCount={} DelayFill={}",
                                   ToString(), outcome.nAppended + outcome.nEdited + outcome.nCancelled,
                                   outcome.nAppended, outcome.nEdited, outcome.nCancelled, nDelayFill),
                       elapsed);
  }
  return outcome.nFirstChanged;
}

TTradeDataSerie::TDelivery TTradeDataSerie::SortDelivery(std::span<const QuoteAssetSignal> lstQuotes) {
  TPageDataSerie& serie = *m_DataSerie;
  TDelivery delivery;
  std::vector<const QuoteAssetSignal*>& lstAppend = delivery.lstAppend;
  std::vector<const QuoteAssetSignal*>& lstEdit = delivery.lstEdit;
  std::array<std::int32_t, 7>& arDiscarded = delivery.arDiscarded;
  bool& bSort = delivery.bSort;
  const auto lastStored = [&] { return serie.QuoteIDOf(serie.Last()); };
  for (const QuoteAssetSignal& signal : lstQuotes) {
    const TQuoteSignalKind kind = signal.QuoteType;
    const bool bTrade = kind == TQuoteSignalKind::qskTrade && std::holds_alternative<IntraSignal>(signal.Signal);
    const bool bCancel = kind == TQuoteSignalKind::qskCancel && std::holds_alternative<TradeCancel>(signal.Signal);
    if (!bTrade && !bCancel) {
      ++arDiscarded[std::min<std::size_t>(Ord(kind), arDiscarded.size() - 1)];
      continue;
    }
    const TQuoteIdentifier qid = SignalQuoteID(signal);
    bool bIgnored = false;
    // This test runs just while nothing is stored and no signal has been received, outside replay.
    // A trade dated before the opening of the server clock's session is then left out of both
    // lists.
    if (serie.Count() == 0 && !m_bFirstQuoteReceived && !IsReplay()) {
      const TDateTime clock = ServerClock();
      const TMarketSession session = m_Data.GetMarketSession(clock);
      if (CompareDateTimeMS(qid.dtDate, session.GetOpenTime()) < 0) {
        LogCalcPerformance(
            fmt::format("TTradeDataSerie.AddQuotes: IgnoreSubscribeTrade: {} Date: {} ServerClock:{} "
                        "Session:{}",
                        ToString(), DateTimeToLogStr(qid.dtDate), DateTimeToLogStr(clock), session.ToString()));
        bIgnored = true;
      }
    }
    // A trade from before the session is not stored, but it is the subscription's answer all the same: the wait for
    // the first trade ends with it.
    if (!bIgnored && lstAppend.empty()) {
      if (signal.TimeStamp.bTracking) {
        if (const std::int64_t delay = GetNanoTickCount() - signal.TimeStamp.nTimeStampZephelSent;
            delay > c_nThreadDelayNs) {
          AppendLogPerformance("DelayBetweenThreads Calc Quote : " + m_DataSerieID.AssetID.ToString(),
                               PerformanceLogType::pltThreads, delay);
        }
      }
      // While no append is waiting, the last stored trade alone decides. A cancellation goes to
      // the edits even when its identifier is later.
      if (bTrade && (serie.Count() == 0 || qid > lastStored())) {
        lstAppend.push_back(&signal);
      } else {
        lstEdit.push_back(&signal);
      }
    } else if (!bIgnored) {
      // bA: not later than the last waiting append; bE: not later than the last stored trade. With
      // 100 stored last and 105 waiting, trade 106 is appended as it comes, 103 is appended but
      // calls for a sort, and 98 becomes an edit.
      const bool bA = !(qid > SignalQuoteID(*lstAppend.back()));
      const bool bE = serie.Count() > 0 && !(qid > lastStored());
      if (!bA && !bE && bTrade) {
        lstAppend.push_back(&signal);
      } else {
        bSort = bSort || bA;
        if (bE || bCancel) {
          lstEdit.push_back(&signal);
        } else {
          lstAppend.push_back(&signal);
        }
      }
    }
    m_bFirstQuoteReceived = true;
    if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AssetManager().RemoveSubscribeTimeoutNotifiable(this);
    if (!m_qidFirstQuote.IsValid() &&
        (serie.Count() == 0 || (m_qidLastConsistent.IsValid() && !m_qidLastConsistent.IsNull()) ||
         (IsReplay() && m_bRequestFromReplayAction))) {
      std::string line =
          fmt::format("TTradeDataSerie.AddQuotes: {} | First Trade Subscribe | Quote={}", ToString(), qid.ToString());
      if (bTrade) {
        const IntraSignal& trade = std::get<IntraSignal>(signal.Signal);
        line += fmt::format(" Close={} Vol={}", FloatToStr(trade.dPrice), FloatToStr(trade.sVol));
      }
      AppendLogCalc(line);
    }
  }
  return delivery;
}

void TTradeDataSerie::TDeliveryOutcome::NoteChange(std::int32_t index) {
  // Keeps the smallest valid index: 7, then 3, then -1 leaves 3.
  if (index >= 0 && (nFirstChanged < 0 || index < nFirstChanged)) nFirstChanged = index;
}

TTradeDataSerie::TDeliveryOutcome TTradeDataSerie::ApplyDelivery(const TDelivery& delivery) {
  TDeliveryOutcome outcome;
  if (delivery.lstAppend.size() == 1 && delivery.lstEdit.empty()) {
    AppendOneTrade(std::get<IntraSignal>(delivery.lstAppend.front()->Signal), outcome);
    return outcome;
  }
  // Appends go first, so that a cancellation finds a trade that came in the same delivery.
  if (!delivery.lstAppend.empty()) AppendTrades(delivery, outcome);
  if (!delivery.lstEdit.empty()) ApplyEdits(delivery.lstEdit, outcome);
  return outcome;
}

// The common case: one trade after the last stored one, and nothing else.
void TTradeDataSerie::AppendOneTrade(const IntraSignal& trade, TDeliveryOutcome& outcome) {
  const std::int32_t index = m_DataSerie->Add(trade);
  ResetLastAccessedQuote();
  if (index < 0) return;
  outcome.nAppended = 1;
  outcome.NoteChange(index);
  Report(index, TDataChangeAction::caAdded);
}

// Appends the trades in the order of their identifiers and tells the series' views once, from the first of them.
void TTradeDataSerie::AppendTrades(const TDelivery& delivery, TDeliveryOutcome& outcome) {
  std::vector<IntraSignal> lstTrades;
  lstTrades.reserve(delivery.lstAppend.size());
  for (const QuoteAssetSignal* signal : delivery.lstAppend) lstTrades.push_back(std::get<IntraSignal>(signal->Signal));
  if (delivery.bSort) {
    // The sort must be stable: copies with equal identifiers then stay in the order they came, and
    // the last of them overwrites the others below.
    std::ranges::stable_sort(lstTrades, {}, &IntraSignal::QuoteID);
    // A trade that came twice in the delivery is stored once, as its later copy.
    std::vector<IntraSignal> lstUnique;
    for (const IntraSignal& trade : lstTrades) {
      if (!lstUnique.empty() && lstUnique.back().QuoteID() == trade.QuoteID()) {
        lstUnique.back() = trade;
      } else {
        lstUnique.push_back(trade);
      }
    }
    lstTrades = std::move(lstUnique);
  }
  std::int32_t first = -1;
  for (const IntraSignal& trade : lstTrades) {
    const std::int32_t index = m_DataSerie->Add(trade);
    if (index < 0) continue;
    ++outcome.nAppended;
    if (first < 0) first = index;
  }
  ResetLastAccessedQuote();
  if (first < 0) return;
  outcome.NoteChange(first);
  Report(first, TDataChangeAction::caAdded);
}

// The trades that change what the series holds, then the cancellations. Each is told at its own index as it is
// applied, an edit with its earlier version, so that a listener can take that version back: told once from the
// smallest index, a corrected trade would be heard as one more trade.
void TTradeDataSerie::ApplyEdits(const std::vector<const QuoteAssetSignal*>& lstEdit, TDeliveryOutcome& outcome) {
  // Trades are applied before cancellations, so a cancellation in the same delivery also reaches a
  // trade inserted here. AddTrade decides anew between appending, editing and inserting, and
  // returns -1 for a plain repeat, which NoteChange ignores.
  for (const QuoteAssetSignal* signal : lstEdit) {
    const auto* trade = std::get_if<IntraSignal>(&signal->Signal);
    if (!trade) continue;
    ++outcome.nEdited;
    outcome.NoteChange(AddTrade(*trade, true));
  }
  for (const QuoteAssetSignal* signal : lstEdit) {
    const auto* cancel = std::get_if<TradeCancel>(&signal->Signal);
    if (!cancel) continue;
    ++outcome.nCancelled;
    outcome.NoteChange(DelTrade(*cancel));
  }
}

// Change reports.

void TTradeDataSerie::NotificaNewData(std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem) {
  if (!m_DataSerie) return AppendLogError("TTradeDataSerie.NotificaNewData: {} | DataSerie is nil", ToString());
  TPageDataSerie& serie = *m_DataSerie;
  const TStopwatch stopwatch;
  // A negative index means that there is no trade to show. AddHistory passes -2 when it has no
  // changed trade to point at, which the views get as true; NotifyEmptyData and
  // PrepareReplayAction pass -1.
  if (nIndex < 0) {
    // A view may take another off the series while it hears of this; that one is not told any more.
    ForEachView([&](IPriceSerieView& view, std::size_t) { view.NotifyEmptyData(nIndex == -2); });
    if (stopwatch.ElapsedNanos() >= c_nSlowNs) {
      LogCalcPerformance(
          fmt::format("TTradeDataSerie.NotificaNewData: {} | NotifyEmptyData | Count={}", ToString(), m_lstSGDB.size()),
          stopwatch.ElapsedNanos());
    }
    return;
  }
  // Brings the index into the series. After the last of 10 trades is cancelled, index 9 comes in
  // with 9 trades left and becomes 8; an empty series gives 0.
  const std::int32_t c = std::max(std::min(nIndex, serie.Count() - 1), 0);
  if (c == 0 || m_nLastAccessedIndex >= c ||
      IsOneOf(action, TDataChangeAction::caEdited, TDataChangeAction::caDeleted, TDataChangeAction::caInserted,
              TDataChangeAction::caFull)) {
    ResetLastAccessedQuote();
  }
  // Cancelling the last remaining trade must still reach the views, so a deletion passes on an
  // empty series.
  if (serie.Count() == 0 && action != TDataChangeAction::caDeleted) return;
  {
    // The views and their listeners may read the earlier version of an edited or cancelled trade while they hear of
    // it; what an insertion or an append passes is not a version of the trade told.
    struct TOldItemScope {
      TByteSpan& Slot;
      TByteSpan Saved;
      // Runs on an exception too, and puts back the outer notification's slot when a view causes a
      // nested one.
      ~TOldItemScope() { Slot = Saved; }
    } scope{m_pNotifiedOldItem,
            std::exchange(m_pNotifiedOldItem, IsOneOf(action, TDataChangeAction::caEdited, TDataChangeAction::caDeleted)
                                                  ? pOldItem
                                                  : TByteSpan{})};
    ForEachView(
        [&](IPriceSerieView& view, std::size_t) {
          // An index has meaning for a view of the same asset; a view of another asset gets the
          // trade's identifier and must find its own place. Index 0 goes out as an index to all of
          // them.
          if (c == 0 || view.AssetID() == m_DataSerieID.AssetID) {
            view.RefreshData(false, c, action, 0);
          } else {
            view.RefreshData(false, GetQuoteID(c), action, 0);
          }
        },
        true);
  }
  if (const std::int64_t elapsed = stopwatch.ElapsedNanos(); elapsed >= c_nSlowNs) {
    LogCalcPerformance(
        fmt::format("TTradeDataSerie.NotificaNewData: {} | RefreshData loop | Count={}", ToString(), m_lstSGDB.size()),
        elapsed);
  }
  NotifyMain(serie, c, action);
}

void TTradeDataSerie::NotifyEmptyData() {
  // A request still under way means that this emptiness is not final, so the series does not count
  // as consistent yet.
  m_bConsistent = !m_bRequesting;
  m_nDownloadProgress = 100;
  m_bUpdating = false;
  NotificaProgress(100);
  NotificaNewData(-1, TDataChangeAction::caFull);
  EndUpdate();
  AppendLogCalc("TTradeDataSerie.NotifyEmptyData: {}", ToString());
}

// Requests.

TQuoteIdentifier TTradeDataSerie::GetSerieRequestBeginDate() {
  // The steps below fill begin just when the one before left it null or invalid: the last
  // consistent identifier, or the last stored trade when that identifier has a date but is
  // invalid; then the start of the first real-time trade's day; then a number of sessions back.
  TQuoteIdentifier begin;
  const TDateTime clock = ServerClock();
  if (m_DataSerie && m_DataSerie->Count() > 0 && CompareDateTimeMS(GetFirstQuoteID().dtDate, clock) < 0) {
    if (m_qidLastConsistent.dtDate != 0 && m_qidLastConsistent.IsValid()) {
      begin = m_qidLastConsistent;
    } else if (m_qidLastConsistent.dtDate != 0) {
      begin = GetLastQuoteID();
    }
  }
  if ((begin.IsNull() || !begin.IsValid()) && m_qidFirstQuote.IsValid() && !m_qidFirstQuote.IsNull()) {
    // Number 0 at midnight stands at the start of the day: a first real-time trade at 10:15 makes
    // the request start at 00:00 of that day.
    begin = TQuoteIdentifier{DateOf(m_qidFirstQuote.dtDate), 0};
  }
  if (begin.IsNull() || !begin.IsValid()) {
    const TMarketSession session = m_Data.GetMarketSession(clock);
    // m_DaysToRequest may come from TrimSerie; 3 moves the start 3 sessions back from the current
    // one.
    const TDateTime start = m_Data.SessionManager().IncSessions(m_DataSerieID.AssetID.nBolsa, -m_DaysToRequest, false,
                                                                m_DataSerieID.AssetID.strTicker, session.GetOpenTime());
    begin = TQuoteIdentifier{DateOf(start), 0};
  }
  // An explicit start can move the request earlier but not later.
  if (m_qidQuoteStart.IsValid() && !m_qidQuoteStart.IsNull() && m_qidQuoteStart < begin) begin = m_qidQuoteStart;
  return begin;
}

void TTradeDataSerie::CreateSerieValues(bool) {
  // Without a first real-time trade both ends stay invalid and the series is told as empty. The
  // same happens when begin is not before end, as there is no gap to fill.
  TQuoteIdentifier begin = TQuoteIdentifier::Invalid();
  TQuoteIdentifier end = TQuoteIdentifier::Invalid();
  if (m_qidFirstQuote.IsValid()) {
    begin = GetSerieRequestBeginDate();
    end = m_qidFirstQuote;
  }
  if (begin.IsValid() && end.IsValid() && begin < end) {
    RequestSerieValues(begin, end, 0);
  } else {
    NotifyEmptyData();
  }
  m_qidQuoteStart = TQuoteIdentifier::Invalid();
}

void TTradeDataSerie::CreateSerieValues(const TQuoteIdentifier& a_qidEnd) {
  m_qidFirstQuote = a_qidEnd;
  CreateSerieValues(false);
}

void TTradeDataSerie::ResetDataSerieState() {
  TCustomDataSerie::ResetDataSerieState();
  m_bRequestFromReplayAction = false;
}

void TTradeDataSerie::PrepareReplayAction(const ReplayActionRec& a_repActionRec) {
  TCustomDataSerie::PrepareReplayAction(a_repActionRec);
  m_qidFirstQuote = TQuoteIdentifier::Invalid();
  m_bRequestFromReplayAction = true;
  if (a_repActionRec.repAction != repGoBack || !a_repActionRec.bCanGoBack || !m_DataSerie) return;
  // With trades left, just the derived series are told, from the last trade on; with none, the
  // views are told too and NotifyMain is called.
  if (m_DataSerie->Count() > 0) {
    NotificaDataSeries(*m_DataSerie, m_DataSerie->Count() - 1, TDataChangeAction::caFull);
    return;
  }
  m_bClonedToMain = false;
  NotificaNewData(-1, TDataChangeAction::caFull);
  NotificaDataSeries(*m_DataSerie, 0, TDataChangeAction::caFull);
  // NotificaNewData returns early for a negative index, before its own call of NotifyMain, so the
  // call is made here.
  NotifyMain(*m_DataSerie, 0, TDataChangeAction::caFull);
}

// History.

void TTradeDataSerie::MergeOverlap(TPageDataSerie& batch) {
  // Replaces the stretch of the series that the batch covers. MergeHistory comes here with a batch
  // that starts at or after the first stored trade. With 1 to 10 stored and a batch of 4 to 8, pos
  // becomes 3 and pos2 becomes 8: trades 9 and 10 are set aside, the five from 4 to 8 are deleted,
  // the batch is added, and 9 and 10 follow again.
  TPageDataSerie& serie = *m_DataSerie;
  const std::string prefix = "TTradeDataSerie.AddHistory: " + ToString();
  TStopwatch stage;
  ClearLastConsistent("TTradeDataSerie.AddHistory");
  const TQuoteIdentifier first = batch.QuoteIDOf(batch.GetItem(0));
  const TQuoteIdentifier last = batch.QuoteIDOf(batch.Last());
  std::int32_t pos = -1;
  if (!serie.Find(first, pos)) ++pos;
  std::int32_t pos2 = -1;
  serie.Find(last, pos2);
  ++pos2;
  LogCalcPerformance(fmt::format("{} |       Find | Pos={} Pos2={}", prefix, pos, pos2), stage.ElapsedNanos());
  stage.Restart();
  // The real-time trades that arrived during the download, newest first.
  std::vector<IntraSignal> lstRealTime;
  while (serie.Count() > pos2 && serie.Count() > 0) {
    lstRealTime.push_back(ItemAs<IntraSignal>(serie.Last()));
    serie.Delete(serie.Count() - 1);
  }
  LogCalcPerformance(fmt::format("{} |    StoreRT | RT={}", prefix, lstRealTime.size()), stage.ElapsedNanos());
  stage.Restart();
  const std::int32_t nOverlap = std::max(serie.Count() - pos, 0);
  while (serie.Count() > pos) serie.Delete(serie.Count() - 1);
  LogCalcPerformance(fmt::format("{} | DelOverlap | Overlap={}", prefix, nOverlap), stage.ElapsedNanos());
  stage.Restart();
  const std::int32_t nBatch = batch.Count();
  serie.AddBatch(std::move(batch));
  LogCalcPerformance(prefix + " |   AddBatch", stage.ElapsedNanos());
  const auto total = static_cast<std::int64_t>(lstRealTime.size()) + nBatch;
  std::int64_t nReported = 0;
  for (std::size_t i = 0; i < lstRealTime.size(); ++i) {
    // The list is newest first, so it is read from its end to restore the order.
    const IntraSignal& trade = lstRealTime[lstRealTime.size() - 1 - i];
    if (serie.Count() == 0 || trade.QuoteID() > serie.QuoteIDOf(serie.Last())) serie.Add(trade);
    // The batch counts as done already: with 90 trades in it and 10 set aside, progress starts at
    // 90 and is sent just when it rises.
    const std::int64_t progress = Round(static_cast<double>(static_cast<std::int64_t>(i) + nBatch) * 100 / total);
    if (progress > nReported) {
      nReported = progress;
      NotificaProgress(static_cast<std::int32_t>(progress));
    }
  }
}

// The way the batch took, for the log.
std::string TTradeDataSerie::MergeHistory(std::shared_ptr<TPageDataSerie>& lstQuotes) {
  // Needs a batch with at least one trade, as its first and last are read. The adopt step makes
  // the batch the stored series and takes it out of lstQuotes.
  TPageDataSerie& batch = *lstQuotes;
  const auto adopt = [&] {
    lstQuotes->SetPathToFiles(GetFilePath());
    SetSerie(std::move(lstQuotes));
  };
  if (!m_DataSerie) {
    adopt();
    ClearLastConsistent("TTradeDataSerie.AddHistory");
    return "Null Serie";
  }
  TPageDataSerie& serie = *m_DataSerie;
  if (serie.Count() == 0) {
    adopt();
    ClearLastConsistent("TTradeDataSerie.AddHistory");
    return "Empty Serie";
  }
  const TQuoteIdentifier firstStored = serie.QuoteIDOf(serie.GetItem(0));
  const TQuoteIdentifier batchFirst = batch.QuoteIDOf(batch.GetItem(0));
  const TQuoteIdentifier batchLast = batch.QuoteIDOf(batch.Last());
  // The batch ends at or before the first stored trade. When both hold that trade, the batch's
  // version replaces the stored one and leaves the batch, so it is not stored twice.
  if (!(batchLast > firstStored)) {
    if (batchLast == firstStored) {
      serie.PutItem(0, batch.Last());
      batch.Delete(batch.Count() - 1);
    }
    // The smaller side moves into the larger one: a stored series with fewer trades is added to
    // the batch, which then takes its place.
    if (serie.Count() < batch.Count()) {
      batch.AddBatch(std::move(serie));
      adopt();
      return "Insert - AddBatch";
    }
    if (batch.Count() > 0) serie.InsertBeforeFirst(std::move(batch));
    return "Insert - InsertBeforeFirst";
  }
  // The batch reaches further back and overlaps. With 50 to 100 stored and a batch of 40 to 60,
  // the search for 60 gives 10, so the stored trades from index 11, 61 to 100, are added to the
  // batch.
  if (batchFirst < firstStored) {
    std::int32_t pos = -1;
    serie.Find(batchLast, pos);
    batch.AddBatch(serie, pos + 1);
    adopt();
    return "Insert with Overlap";
  }
  MergeOverlap(batch);
  return "2";
}

void TTradeDataSerie::AddHistory(std::shared_ptr<TPageDataSerie> lstQuotes, const DataSerieRequest& a_Request) {
  const TStopwatch stopwatch;
  const std::int32_t nBatch = lstQuotes ? lstQuotes->Count() : 0;
  SendStatistic(TVelmarStatisticType::stTradeHistoryRequest, m_DataSerieID.AssetID.ToString(), std::to_string(nBatch));
  m_bConsistent = true;
  m_bRequesting = false;
  const std::int32_t nCountBefore = GetSize();
  TQuoteIdentifier qidFirstChanged = TQuoteIdentifier::Invalid();
  // A partial answer replaces what is stored from its first trade on. With 1 to 10 stored and a
  // batch from 6, trades 10 down to 6 are deleted first; when no stored trade is older than the
  // batch, the whole series is let go.
  if (a_Request.bPartial && nBatch > 0 && m_DataSerie) {
    const TQuoteIdentifier batchFirst = lstQuotes->QuoteIDOf(lstQuotes->GetItem(0));
    if (m_DataSerie->Count() > 0 && !(GetFirstQuoteID() < batchFirst)) {
      m_DataSerie->Clear();
      SetSerie(nullptr);
    } else {
      while (m_DataSerie->Count() > 0 && !(GetLastQuoteID() < batchFirst))
        m_DataSerie->Delete(m_DataSerie->Count() - 1);
    }
    ResetLastAccessedQuote();
  }
  std::string strWay = "No History";
  if (nBatch == 0) {
    lstQuotes.reset();
    // An empty answer leaves the consistent mark alone if the request began before it.
    if (!(a_Request.qidBegin < m_qidLastConsistent)) ClearLastConsistent("TTradeDataSerie.AddHistory");
  } else {
    const TQuoteIdentifier batchFirst = lstQuotes->QuoteIDOf(lstQuotes->GetItem(0));
    AppendLogCalc("TTradeDataSerie.AddHistory: {} |      Start | Count={} DateIni={} DateFim={} FirstTrade={}",
                  ToString(), nBatch, batchFirst.ToString(), lstQuotes->QuoteIDOf(lstQuotes->Last()).ToString(),
                  m_qidFirstQuote.ToString());
    strWay = MergeHistory(lstQuotes);
    // Kept as an identifier because merging shifts the indexes; it is looked up again for the
    // report.
    qidFirstChanged = batchFirst;
  }
  ResetLastAccessedQuote();
  if (a_Request.bPartial) {
    UpdateLastConsistent("TTradeDataSerie.AddHistory", GetLastQuoteID());
  } else {
    NotificaDataConsistent();
  }
  LogCalcPerformance(
      fmt::format("TTradeDataSerie.AddHistory: {} |        End | Way={} Size={} Added={} New:{} | Last "
                  "Consistent: {}",
                  ToString(), strWay, GetSize(), GetSize() - nCountBefore, nBatch, m_qidLastConsistent.ToString()),
      std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  if (nBatch > 0) {
    Save(false);
    if (m_DataSerie) m_DataSerie->ReleaseMemory();
    // A history that a checksum led to does not ask for another checksum, or the two could go on
    // calling each other.
    if (!a_Request.bPartial && !a_Request.bFromChecksum) RequestCheckSum();
  }
  NotificaProgress(100);
  std::int32_t index = -1;
  if (qidFirstChanged.IsValid() && m_DataSerie) {
    if (!m_DataSerie->Find(qidFirstChanged, index)) ++index;
    NotificaNewData(index, TDataChangeAction::caFull);
    NotificaDataSeries(*m_DataSerie, index, TDataChangeAction::caFull, {}, true);
  } else {
    NotificaNewData(-2, TDataChangeAction::caFull);
  }
  if (m_DataSerie) m_DataSerie->ReleaseMemory();
  EndUpdate();
}

// Files.

void TTradeDataSerie::TrimSerie() {
  const TStopwatch stopwatch;
  Guarded(
      [&] {
        const TRegistryKey key(DataSerieRegistryKey(m_DataSerieID));
        TDateTime kept = 0;
        if (!GetDateFromDataSerieFileName(m_DataSerieID, key.ReadString(c_strEarliestAccessedFileName).value_or(""),
                                          kept)) {
          // A failed parse may have left a value; 0 lets the calendar's date decide in the max
          // below.
          kept = 0;
        }
        const TDateTime clock = ServerClock();
        kept = std::max(
            kept, m_Data.SessionManager().GetStartDateForTrades(m_DataSerieID.AssetID, clock, c_dTradeStartFactor));
        const TDateTime today = DateOf(clock);
        struct TDayFile {
          std::string strPath;
          TDateTime dtDate = 0;
        };
        std::vector<TDayFile> lstFiles;
        const std::string root = m_DataSerieID.ToKeyText();
        const std::string extension = m_DataSerieID.GetFileExtension();
        for (const TFileInfo& file : ListFiles(GetFilePath())) {
          TDateTime date = 0;
          const std::string_view name = file.strName;
          // The folder may hold other files. A name must match the identifier and the extension
          // and give a date before the file can be deleted.
          if (!name.starts_with(root) || !name.ends_with(extension)) continue;
          if (!GetDateFromDataSerieFileName(m_DataSerieID, name, date)) continue;
          lstFiles.push_back({GetFilePath() + file.strName, date});
        }
        std::ranges::sort(lstFiles, {}, &TDayFile::dtDate);
        const std::uint8_t bolsa = m_DataSerieID.AssetID.nBolsa;
        TCustomAfterDateManager& sessions = m_Data.SessionManager();
        if (!lstFiles.empty()) {
          const TDateTime oldest = lstFiles.front().dtDate;
          const TDateTime newest = lstFiles.back().dtDate;
          const std::int32_t w =
              sessions.WorkingDaysBetween(bolsa, "", TCustomAfterDateManager::c_nOwnMarketDays, today, newest) - 1;
          // With the newest file recent, a run clears at most two working days from the oldest
          // file on. For files from Monday to Friday without a holiday, the cutoff is Wednesday at
          // the latest, so Monday and Tuesday go at most.
          if (w < c_nWorkingDaysToKeep) {
            kept = std::min(kept, sessions.IncWorkingDays(bolsa, c_nWorkingDaysToKeep, "", oldest));
          } else {
            const std::int32_t v =
                sessions.WorkingDaysBetween(bolsa, "", TCustomAfterDateManager::c_nOwnMarketDays, newest, kept);
            // The newest file is older here. A cutoff of today + 1 lies past today, so the files
            // dated up to today go. With v at 8 and w at 12 they go too and 8 days are to be
            // requested; with v at 15 and w at 12 the cutoff stays and the cap turns 12 into 10.
            if (v <= 5) {
              kept = today + 1;
            } else {
              if (v < w) {
                kept = today + 1;
                m_DaysToRequest = v;
              } else {
                m_DaysToRequest = w;
              }
              m_DaysToRequest = std::min(m_DaysToRequest, c_nMaxDaysToRequest);
            }
          }
        }
        std::int32_t nDeleted = 0;
        TDateTime latest = 0;
        for (const TDayFile& file : lstFiles) {
          if (CompareDateTimeMS(file.dtDate, kept) >= 0) continue;
          // A deletion that fails ends the run in the handler below; the files already deleted
          // stay deleted and no statistic is sent.
          DeleteFileOrThrow(file.strPath);
          ++nDeleted;
          latest = std::max(latest, file.dtDate);
        }
        LogCalcPerformance(fmt::format("TTradeDataSerie.TrimSerie: {} | Deleted={} Earliest={} Latest={}", ToString(),
                                       nDeleted, DateTimeToLogStr(kept), DateTimeToLogStr(latest)),
                           std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
        if (nDeleted > 0) {
          SendStatistic(TVelmarStatisticType::stTrimSerie, ToString(), DateTimeToLogStr(latest),
                        std::to_string(nDeleted));
        }
      },
      [&](const std::string& error) { AppendLogError("TTradeDataSerie.TrimSerie: {} | {}", ToString(), error); });
}

}  // namespace velmar
