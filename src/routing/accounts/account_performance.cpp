/*
 * Keeps an account's operation results in three lists, for replay, today and history, and runs the
 * requests that fill them. SubscribeReport opens the subscription,
 * SubscribeResultReportPerformance advances its status as answers arrive, and
 * UpdateReportPerformance files an operation in its list. RequestReport asks for past days, one
 * request at a time: while one is outstanding, the period waits in m_PendingRequestReport and goes
 * out once the subscription is full and no answer is awaited. The awaited message id, the status,
 * the period asked and the time of sending are shared by these methods and have to stay consistent
 * with each other.
 */
#include "routing/accounts/account_performance.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/globals.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "platform/clock.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// A request unanswered this long counts as stuck.
constexpr double c_dReportTimeoutSeconds = 60;
// However many accounts are stuck, the user hears of it at most this often.
constexpr double c_dReportTimeoutNoticeSeconds = 50;

// The server-clock moment of the last report-timeout notice of this run; 0 before the first. Connector thread.
TDateTime g_dtLastReportTimeoutNotice = 0;

bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

// Without a replay manager no replay counts as active, and UpdateReportPerformance then files
// nothing for a replay asset.
bool HasActiveReplay(const TAssetIdentifier& AssetID) {
  IReplayManager* replays = g_ReplayManager;
  return replays && replays->HasActiveReplay(AssetID, false);
}

// A partial update brings the operation's values and its new trades; a crypto trade that it already holds is updated.
void MergePartialOperation(OperationPerformance& stored, OperationPerformance& update) {
  stored.dtOpen = update.dtOpen;
  stored.dtClose = update.dtClose;
  stored.Side = update.Side;
  stored.nSellQtd = update.nSellQtd;
  stored.nBuyQtd = update.nBuyQtd;
  stored.dSellPrice = update.dSellPrice;
  stored.dBuyPrice = update.dBuyPrice;
  stored.dBrokerage = update.dBrokerage;
  stored.nHedgeID = update.nHedgeID;
  stored.nMaxExposure = update.nMaxExposure;
  // For example, with crypto trades 7 and 8 arriving where 7 is already stored, 7 is replaced in
  // its place and 8 is appended. Trades that are not crypto are appended without a search for the
  // same id.
  for (TradesOperation& trade : update.lstTrades) {
    // The trade carries only its ticker here, so the exchange comes from the stored operation.
    if (TAssetIdentifier{trade.strTicker, stored.AssetID.nBolsa}.IsCripto()) {
      const auto same = std::ranges::find(stored.lstTrades, trade.nTradeID, &TradesOperation::nTradeID);
      if (same != stored.lstTrades.end()) {
        *same = std::move(trade);
        continue;
      }
    }
    stored.lstTrades.push_back(std::move(trade));
  }
  // The trades were moved from, so the update must not keep their emptied shells.
  update.lstTrades.clear();
}

}  // namespace

TDateTime TAccountPerformance::ReportServerClock() const {
  return m_Account.Services().PositionServices().ServerClock(false);
}

// The comparison relies on the order of the enumeration: the states from hcsConnected onwards
// count as connected.
bool TAccountPerformance::IsReportBrokerConnected() const {
  return m_Account.Broker().ConnectionState() >= TBrokerConnectionState::hcsConnected;
}

std::int64_t TAccountPerformance::NewReportMessageID() const {
  return m_Account.Broker().NewMessageID(m_Account.AccountID(), 0);
}

// An account without a position reports an empty sub-account id.
std::string TAccountPerformance::ReportSubAccountID() const {
  return m_Account.Position() ? m_Account.Position()->SubAccountID() : std::string();
}

// Starts a new subscription, which also empties the lists and forgets the period asked. Internal
// calls pass a null Sender, as there is nobody new to register.
void TAccountPerformance::SubscribeReport(const IRequestSender* Sender, bool bFakeRequest) {
  const std::string strSubAccount = ReportSubAccountID();
  const std::string strSender = Sender ? "IRequestSender" : "Sender = nil";
  AppendLogRoteamento("TRoteamentoBasicAccount.SubscribeReport : {} FakeRequest={} Acc={} SubAcc={}", strSender,
                      BoolToLogText(bFakeRequest), m_Account.AccountID(), strSubAccount);
  // The sender is registered before the status is checked, so a second one joins a running
  // subscription even though the call then stops below. A sender already in the list is not added
  // twice.
  if (Sender && std::ranges::find(m_lstSubscribed, Sender) == m_lstSubscribed.end()) m_lstSubscribed.push_back(Sender);
  // Only an account that is not subscribed gets past this point. A method that wants a fresh
  // subscription has to set ossNotSubscribed first, as ResetStuckReportRequest and
  // ServerClearReportPerformance do.
  if (m_ossSubscribeStatus != TOperationSubscribeStatus::ossNotSubscribed || !IsReportBrokerConnected()) {
    AppendLogError("TRoteamentoBasicAccount.SubscribeReport : Error : Status={} Connection={} Acc={} SubAcc={}",
                   ToString(m_ossSubscribeStatus), ToString(m_Account.Broker().ConnectionState()),
                   m_Account.AccountID(), strSubAccount);
    return;
  }
  m_ossSubscribeStatus = TOperationSubscribeStatus::ossSubscribeRequested;
  for (TOperationList* list : {&m_lstOperationHistoryReport, &m_lstOperationTodayReport, &m_lstOperationReplayReport}) {
    ClearReportPerformance(*list, false);
  }
  // Zero means that no period was asked. RequestReport would otherwise take the old period as
  // covered and not ask for the operations just cleared.
  m_dtLastStartRequestReport = 0;
  m_dtLastEndRequestReport = 0;
  m_dctCloseDateOperations.reset();
  // A fake request stops with the status at ossSubscribeRequested: nothing is sent, and the
  // awaited id and the time of sending stay as they were.
  if (bFakeRequest) return;
  m_nMsgWaitingResult = NewReportMessageID();
  AppendLogRoteamento("TRoteamentoBasicAccount.SubscribeReport : ENVIADO AO SERVER : {} Acc={} SubAcc={}", strSender,
                      m_Account.AccountID(), strSubAccount);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoSubscribeReport(m_Account.GetCorretoraID(), m_Account.AccountID(), strSubAccount,
                                    LastClosedOperationID(m_lstOperationTodayReport), m_nMsgWaitingResult);
  }
  // The timeout is measured from this moment.
  m_dtLastRequestSentTime = ReportServerClock();
}

// A subscription takes two answers with the awaited id. With 41 awaited, the first 41 moves
// ossSubscribeRequested to ossSubscribedPartially, and the second moves it to ossSubscribedFull
// and sets the awaited id to 0. The answer to a later RequestReport finds the status already full,
// so one is enough.
void TAccountPerformance::SubscribeResultReportPerformance(const KrovanReportPerformance& History, bool bFakeRequest) {
  using enum TOperationSubscribeStatus;
  const bool bSameID = m_nMsgWaitingResult == History.nMessageID;
  // An answer with id -1 completes the subscription whatever its status. So does a fake one when
  // the awaited id is -1, the value that ClearSubscription leaves.
  if (History.nMessageID == -1 || (bFakeRequest && m_nMsgWaitingResult == -1) ||
      (IsOneOf(m_ossSubscribeStatus, ossSubscribedPartially, ossSubscribedFull) && bSameID)) {
    m_nMsgWaitingResult = 0;
    m_dtLastRequestSentTime = 0;
    m_ossSubscribeStatus = ossSubscribedFull;
    AppendLogRotOptional("TRoteamentoBasicAccount.SubscribeResultReportPerformance : Report Subscribed");
  } else if (m_ossSubscribeStatus == ossSubscribeRequested && bSameID) {
    m_ossSubscribeStatus = ossSubscribedPartially;
  } else if (m_nMsgWaitingResult != 0) {
    AppendLogError(
        "TRoteamentoBasicAccount.SubscribeResultReportPerformance : BrokerID={} AccountID={} SubAccountID={} "
        "MessageID={} MessageIDWaiting={} bFakeRequest={} lstOperation.Count={}",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, History.nMessageID, m_nMsgWaitingResult,
        BoolToLogText(bFakeRequest), History.lstOperation.size());
  }
  // A waiting period can go out only on a full subscription. RequestReport would just queue it
  // again before that.
  if (m_ossSubscribeStatus != ossSubscribedFull || !m_PendingRequestReport) return;
  // An answer with another id leaves the awaited one positive, so the waiting period is kept for
  // the right answer.
  if (m_nMsgWaitingResult > 0) {
    AppendLogError("TRoteamentoBasicAccount.SubscribeResultReportPerformance : MsgWaitingResult={} SubscribeStatus={}",
                   m_nMsgWaitingResult, ToString(m_ossSubscribeStatus));
    return;
  }
  // The record is copied and released before the call, because RequestReport reads and may fill
  // the same member. Releasing it afterwards could lose a period queued by that call.
  const TOrderRequestRec pending = *m_PendingRequestReport;
  m_PendingRequestReport.reset();
  RequestReport(pending.dtStart, pending.dtEnd, bFakeRequest);
  AppendLogRotOptional("TRoteamentoBasicAccount.SubscribeResultReportPerformance : Request: {}",
                       OrderRequestRecToString(pending));
}

// Only the replay list is searched; the operations of today and of the history stay when an asset
// is removed.
bool TAccountPerformance::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  return RemoveAssetFromPerformanceList(m_lstOperationReplayReport, RemovedAssetID);
}

// Files one operation as new, full or partial news. It returns false only when no list takes it,
// which happens for a replay asset without an active replay.
bool TAccountPerformance::UpdateReportPerformance(OperationPerformance Performance) {
  TAssetIdentifier adjusted;
  GetPositionAssetIDAdjusted(m_Account.Services().DataLoader(), m_Account.BrokerFacts().ResultDisplay(),
                             Performance.AssetID, CurrencyToStr(m_Account.AccountCurrency()), adjusted);
  Performance.AssetID = adjusted;
  // Whether an operation closed today depends on whose day is meant: the exchange's clock decides
  // for the assets that IsMarlow selects, the server's for the others.
  const TDateTime reference =
      Performance.AssetID.IsMarlow()
          ? m_Account.Services().PositionServices().ServerToExchangeTime(Performance.AssetID.nBolsa)
          : ReportServerClock();
  TOperationList* list = nullptr;
  if (IsReplayAsset(Performance.AssetID)) {
    // With no active replay the list stays null and the operation is refused below.
    if (HasActiveReplay(Performance.AssetID)) list = &m_lstOperationReplayReport;
  } else if (Performance.dtClose != 0 && std::floor(Performance.dtClose) != std::floor(reference)) {
    list = &m_lstOperationHistoryReport;
  } else {
    list = &m_lstOperationTodayReport;
  }
  if (!list) {
    AppendLogRoteamento("TRoteamentoBasicAccount.UpdateReportPerformance: ERROR lstOperations=NIL");
    return false;
  }
  // Replay operations stay out of the latest close dates that AdjustHistoricOperation keeps.
  const bool bAdjusts = list != &m_lstOperationReplayReport;
  // The sizes before the change are kept only to log a change in the number of operations.
  const std::size_t nReplay = m_lstOperationReplayReport.size();
  const std::size_t nToday = m_lstOperationTodayReport.size();
  const std::size_t nHistory = m_lstOperationHistoryReport.size();
  Performance.nMaxExposure = OperationMaxExposure(Performance);

  const TFoundOperation found = FindOperationReport(*list, Performance);
  int index = found.nIndex;
  if (!found.pOperation) {
    list->push_back(std::move(Performance));
    // Adding may move the list's storage, so the new item is reached by its index from here on.
    index = static_cast<int>(list->size()) - 1;
    if (bAdjusts) AdjustHistoricOperation(*list, (*list)[index]);
  } else if (found.pOperation->dtClose != 0 && Performance.dtClose == 0) {
    // The server reported as open what it had closed: the older news is dropped.
    AppendLogRoteamento(
        "TRoteamentoBasicAccount.UpdateReportPerformance : Regressao descartada OperationID={} AssetID={} "
        "LocalDtClose={} LocalTrades={} NewTrades={} Full={}",
        found.pOperation->nOperationID, found.pOperation->AssetID.ToString(),
        DateTimeToLogStr(found.pOperation->dtClose), found.pOperation->lstTrades.size(), Performance.lstTrades.size(),
        BoolToLogText(Performance.bFull));
    // Dropped news still counts as handled, so the caller gets true as for a stored update.
    return true;
  } else if (Performance.bFull) {
    *found.pOperation = std::move(Performance);
    if (bAdjusts) AdjustHistoricOperation(*list, *found.pOperation);
  } else {
    MergePartialOperation(*found.pOperation, Performance);
    if (bAdjusts) AdjustHistoricOperation(*list, *found.pOperation);
  }
  // The text is taken while the index still names this operation; repositioning may give its place
  // to another.
  const std::string description = (*list)[index].AssetID.ToString();
  RepositionPerformanceItem(*list, index);
  if (nReplay != m_lstOperationReplayReport.size() || nToday != m_lstOperationTodayReport.size() ||
      nHistory != m_lstOperationHistoryReport.size()) {
    AppendLogRotOptional(
        "TRoteamentoBasicAccount.UpdateReportPerformance : {} LastReplay={} Replay={} LastToday={} Today={} "
        "LastHistory={} History={}",
        description, nReplay, m_lstOperationReplayReport.size(), nToday, m_lstOperationTodayReport.size(), nHistory,
        m_lstOperationHistoryReport.size());
  }
  return true;
}

// Keeps the latest close for an asset and hedge id, for closed crypto futures only. The map is
// made on first use and released by SubscribeReport.
void TAccountPerformance::AdjustHistoricOperation(const TOperationList& lstOperations,
                                                  const OperationPerformance& Performance) {
  if (!IsCriptoFutureAssetID(Performance.AssetID, true) || Performance.dtClose == 0 || lstOperations.empty()) return;
  if (!m_dctCloseDateOperations) {
    m_dctCloseDateOperations = std::make_unique<std::unordered_map<TAssetHedgeIdentifier, TDateTime>>();
  }
  // A new key starts at 0, so its first close wins. After 45000.2, an older close at 44999.9
  // leaves 45000.2 in place.
  TDateTime& latest = (*m_dctCloseDateOperations)[Performance.AssetHedgeID()];
  latest = std::max(latest, Performance.dtClose);
}

// Asks for the operations of past days and returns the awaited message id, which is not positive
// when no answer is awaited. The period may be sent, queued, or found already covered. Sending
// replaces the history list, so the request spans all that was asked before as well.
std::int64_t TAccountPerformance::RequestReport(TDateTime dtStart, TDateTime dtEnd, bool bFakeRequest) {
  using enum TOperationSubscribeStatus;
  // The awaited id alone is not enough, since the subscription may be unfinished without a
  // positive id.
  const bool bOutstanding =
      m_nMsgWaitingResult > 0 || IsOneOf(m_ossSubscribeStatus, ossSubscribeRequested, ossSubscribedPartially);
  if (bOutstanding && IsReportRequestTimedOut()) {
    AppendLogRoteamento(
        "TRoteamentoBasicAccount.RequestReport : Requisição pendente atingiu timeout, solicitada uma nova. "
        "MsgWaiting={} SubscribeStatus={} Elapsed={}s Acc={}",
        m_nMsgWaitingResult, ToString(m_ossSubscribeStatus),
        static_cast<std::int64_t>((ReportServerClock() - m_dtLastRequestSentTime) * SecsPerDay), m_Account.AccountID());
    // If the subscription was not full, this starts it again, and the period asked now is then
    // queued below until it completes.
    ResetStuckReportRequest();
  }
  // Today's operations come with the subscription: a period ends yesterday at the latest.
  const TDateTime today = std::floor(ReportServerClock());
  if (std::floor(dtStart) == today && std::floor(dtEnd) == today) return m_nMsgWaitingResult;
  // Keeps the time of day and moves the date: with today at 45001, the value 45001.75 becomes
  // 45000.75.
  const auto yesterdayAt = [&](TDateTime value) { return value - std::floor(value) + today - 1; };
  if (std::floor(dtEnd) >= today) dtEnd = yesterdayAt(dtEnd);
  if (std::floor(dtStart) >= today) dtStart = yesterdayAt(dtStart);
  if (!IsReportBrokerConnected()) return m_nMsgWaitingResult;
  // A period inside the one already asked needs no new request. After asking 44990 to 45000, a
  // request for 44995 to 44998 returns here.
  if (m_dtLastStartRequestReport != 0 && m_dtLastEndRequestReport != 0 &&
      std::floor(dtStart) >= m_dtLastStartRequestReport && std::floor(dtEnd) <= m_dtLastEndRequestReport) {
    return m_nMsgWaitingResult;
  }
  if (m_nMsgWaitingResult > 0 || m_ossSubscribeStatus != ossSubscribedFull) {
    if (!m_PendingRequestReport) {
      m_PendingRequestReport = std::make_unique<TOrderRequestRec>(TOrderRequestRec{
          .dtStart = std::floor(dtStart), .dtEnd = EndOfTheDay(dtEnd), .orsStatus = TOrderRequestStatus::orsPending});
      AppendLogRotOptional("TRoteamentoBasicAccount.RequestReport : Start={} End={}",
                           DateTimeToLogStr(m_PendingRequestReport->dtStart),
                           DateTimeToLogStr(m_PendingRequestReport->dtEnd));
    } else {
      // There is one waiting record, so it is widened to cover both periods. Days 10 to 12 waiting
      // and 5 to 11 asked become 5 to 12.
      TOrderRequestRec& pending = *m_PendingRequestReport;
      pending.dtStart = std::min(pending.dtStart, dtStart);
      pending.dtEnd = std::max(pending.dtEnd, EndOfTheDay(dtEnd));
      AppendLogRoteamento(
          "TRoteamentoBasicAccount.RequestReport : Requisição pendente já existe. MsgWaiting={} SubscribeStatus={} "
          "PendStart={} PendEnd={} Acc={}",
          m_nMsgWaitingResult, ToString(m_ossSubscribeStatus), DateTimeToLogStr(pending.dtStart),
          DateTimeToLogStr(pending.dtEnd), m_Account.AccountID());
    }
    return m_nMsgWaitingResult;
  }
  // The answer will bring the whole widened period again, so the old history is emptied first.
  ClearReportPerformance(m_lstOperationHistoryReport, true);
  // Zero stands for no start yet and would win any minimum, so it is handled apart. The end needs
  // no such case, as any real date is greater than 0.
  m_dtLastStartRequestReport =
      m_dtLastStartRequestReport == 0 ? std::floor(dtStart) : std::min(std::floor(dtStart), m_dtLastStartRequestReport);
  m_dtLastEndRequestReport = std::max(EndOfTheDay(dtEnd), m_dtLastEndRequestReport);
  // A fake request records the period as asked but sends nothing, so no answer is awaited.
  if (bFakeRequest) {
    m_nMsgWaitingResult = 0;
    return m_nMsgWaitingResult;
  }
  m_nMsgWaitingResult = NewReportMessageID();
  // The widened period is sent, not just the days of this call: after 10 to 20, a request for 5 to
  // 12 asks for 5 to 20.
  const TDateTime start = std::floor(m_dtLastStartRequestReport);
  const TDateTime end = EndOfTheDay(m_dtLastEndRequestReport);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoRequestPerformanceReport(m_Account.GetCorretoraID(), m_Account.AccountID(), ReportSubAccountID(),
                                             start, end, m_nMsgWaitingResult);
  }
  m_dtLastRequestSentTime = ReportServerClock();
  AppendLogRoteamento("TRoteamentoBasicAccount.RequestReport : {} >> {}", DateTimeToLogStr(start),
                      DateTimeToLogStr(end));
  return m_nMsgWaitingResult;
}

// Whole seconds, as the server clock counts them.
bool TAccountPerformance::IsReportRequestTimedOut() const {
  // Zero means that no request is being timed, as after a completed answer or a reset.
  if (m_dtLastRequestSentTime == 0) return false;
  // The small addition offsets rounding in the day fraction: 59.9999999 seconds would otherwise
  // floor to 59 and miss the limit of 60, while 59.4 still counts as 59.
  return std::floor((ReportServerClock() - m_dtLastRequestSentTime) * SecsPerDay + 1e-6) >= c_dReportTimeoutSeconds;
}

// Abandons the outstanding request. On a full subscription only the request's state is cleared and
// the next RequestReport can send; otherwise the server is told to unsubscribe and the
// subscription starts again. The period asked and the waiting one are both forgotten, so a caller
// that needs them must copy them first.
void TAccountPerformance::ResetStuckReportRequest() {
  const bool bWasFull = m_ossSubscribeStatus == TOperationSubscribeStatus::ossSubscribedFull;
  if (!bWasFull && IsReportBrokerConnected()) {
    if (IRoutingFeed* feed = g_RoutingFeed) {
      feed->RoteamentoUnsubscribeReport(m_Account.GetCorretoraID(), m_Account.AccountID(), ReportSubAccountID(),
                                        NewReportMessageID());
    }
  }
  m_nMsgWaitingResult = 0;
  m_dtLastRequestSentTime = 0;
  m_dtLastStartRequestReport = 0;
  m_dtLastEndRequestReport = 0;
  m_PendingRequestReport.reset();
  if (bWasFull) return;
  // SubscribeReport refuses any other status, so this must come before it.
  m_ossSubscribeStatus = TOperationSubscribeStatus::ossNotSubscribed;
  SubscribeReport(nullptr, false);
}

// The moment of the last notice is shared by the accounts. After a notice for one account, a
// timeout of another 30 seconds later stays silent, and one 50 seconds later passes.
void TAccountPerformance::NotifyReportTimeoutIfNeeded() {
  if (!IsReportRequestTimedOut()) return;
  const TDateTime now = ReportServerClock();
  if (g_dtLastReportTimeoutNotice != 0 &&
      (now - g_dtLastReportTimeoutNotice) * SecsPerDay + 1e-6 < c_dReportTimeoutNoticeSeconds) {
    return;
  }
  g_dtLastReportTimeoutNotice = now;
  AppendLogRoteamento(
      "TRoteamentoBasicAccount.NotifyReportTimeoutIfNeeded : Timeout de relatório, avisando o usuário. MsgWaiting={} "
      "SubscribeStatus={} Acc={}",
      m_nMsgWaitingResult, ToString(m_ossSubscribeStatus), m_Account.AccountID());
}

// With the moment at 0, the next timeout is noticed without waiting for the interval.
void ResetReportTimeoutNotice() { g_dtLastReportTimeoutNotice = 0; }

void TAccountPerformance::RetryStuckReport() {
  AppendLogRoteamento(
      "TRoteamentoBasicAccount.RetryStuckReport : Nova requisição solicitada pelo usuário. SubscribeStatus={} Acc={}",
      ToString(m_ossSubscribeStatus), m_Account.AccountID());
  // The periods are read before the reset, which clears them. The result spans both: with 44990 to
  // 45000 asked and 44980 to 44985 waiting, 44980 to 45000 is asked again.
  TDateTime start = m_dtLastStartRequestReport;
  TDateTime end = m_dtLastEndRequestReport;
  if (m_PendingRequestReport) {
    if (start == 0 || start > m_PendingRequestReport->dtStart) start = m_PendingRequestReport->dtStart;
    end = end == 0 ? m_PendingRequestReport->dtEnd : std::max(end, m_PendingRequestReport->dtEnd);
  }
  ResetStuckReportRequest();
  // After a restarted subscription this call queues the period; on a subscription that was full it
  // can go out at once.
  if (start != 0 && end != 0) RequestReport(start, end, false);
}

// The period asked so far is asked again once the new subscription completes.
void TAccountPerformance::ServerClearReportPerformance() {
  AppendLogRoteamento("TRoteamentoBasicAccount.ServerClearReportPerformance");
  // The period is saved before SubscribeReport sets both dates to 0. SubscribeReport leaves the
  // waiting record alone.
  m_PendingRequestReport =
      std::make_unique<TOrderRequestRec>(TOrderRequestRec{.dtStart = m_dtLastStartRequestReport,
                                                          .dtEnd = m_dtLastEndRequestReport,
                                                          .orsStatus = TOrderRequestStatus::orsPending});
  m_ossSubscribeStatus = TOperationSubscribeStatus::ossNotSubscribed;
  SubscribeReport(nullptr, false);
}

void TAccountPerformance::ClearSubscription() {
  m_ossSubscribeStatus = TOperationSubscribeStatus::ossNotSubscribed;
  // The id -1 is not positive, so RequestReport does not take it for an outstanding request, and a
  // fake answer can complete the next subscription through it.
  m_nMsgWaitingResult = -1;
  m_dtLastRequestSentTime = 0;
}

// Forgetting the period lets the same days be asked again; otherwise RequestReport would take them
// as covered. The status and the waiting period are left as they are.
void TAccountPerformance::ServerRequestFailedReportPerformance() {
  m_dtLastStartRequestReport = 0;
  m_dtLastEndRequestReport = 0;
  m_nMsgWaitingResult = 0;
  m_dtLastRequestSentTime = 0;
}

}  // namespace velmar
