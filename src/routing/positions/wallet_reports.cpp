// A wallet's operation-performance reports: the requests of a history, the answers and the operations they bring.
#include "routing/positions/wallet_reports.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_services.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TOperationSubscribeStatus;

// An operation whose close time has no date part is still open.
bool IsOpenOperation(const OperationPerformance& Operation) { return std::floor(Operation.dtClose) == 0; }

// A subscription that is merely requested does not count here; SubscribeResultReportPerformance
// tests that state separately.
bool IsSubscribed(TOperationSubscribeStatus Status) {
  return Status == ossSubscribedPartially || Status == ossSubscribedFull;
}

// An answer without operations carries no list.
std::string OperationCount(const KrovanReportPerformance& History) {
  if (History.lstOperation.empty()) return " lstOperation=NIL";
  return fmt::format(" lstOperation.Count={}", History.lstOperation.size());
}

}  // namespace

// Dates count in days with the time as the fraction, so the floor leaves midnight of the server's
// day.
TDateTime TWalletReports::ServerToday() const { return std::floor(m_Wallet.Services().ServerClock(false)); }

// The broker numbers its own messages; without a broker the number comes from the global sequence.
// The answer is matched by this number later.
std::int64_t TWalletReports::GetNewMessageID() const {
  IAccountBroker* broker = m_Wallet.Services().FindBroker(m_Wallet.BrokerID());
  return broker ? broker->NewMessageID(m_Wallet.Account(), m_Wallet.WalletID()) : GetNextUniqueID();
}

void TWalletReports::RequestReport(bool bFakeRequest, TDateTime dtStart, TDateTime dtEnd) {
  // Today's operations come with the subscription: a history ends yesterday at the latest.
  const TDateTime today = ServerToday();
  // A range that lies wholly in today needs no history at all.
  if (std::floor(dtStart) == today && std::floor(dtEnd) == today) return;
  // Moves a date to yesterday and keeps its time: with today at 45000, the value 45002.75 becomes
  // 44999.75.
  const auto yesterdayAt = [&](TDateTime value) { return value - std::floor(value) + today - 1; };
  if (std::floor(dtStart) >= today) dtStart = yesterdayAt(dtStart);
  if (std::floor(dtEnd) >= today) dtEnd = yesterdayAt(dtEnd);
  // Zero in either limit means that no range has been requested yet. Otherwise a range inside the
  // last one, compared by whole days, needs no new request.
  if (m_dtLastStartRequestReport != 0 && m_dtLastEndRequestReport != 0 &&
      std::floor(m_dtLastStartRequestReport) <= std::floor(dtStart) &&
      std::floor(m_dtLastEndRequestReport) >= std::floor(dtEnd)) {
    return;
  }
  // Only one request runs at a time, and none before the subscription is complete. Until then the
  // wanted range waits in a single record, released by SubscribeResultReportPerformance.
  if (m_nMsgWaitingResult > 0 || m_ossSubscribeStatus != ossSubscribedFull) {
    if (!m_PendingRequestReport) {
      m_PendingRequestReport = std::make_unique<TOrderRequestRec>(
          TOrderRequestRec{.dtStart = dtStart, .dtEnd = dtEnd, .orsStatus = TOrderRequestStatus::orsPending});
    } else {
      // A further postponed request widens the waiting range instead of queueing: days 10 to 12
      // and then 5 to 11 become 5 to 12.
      m_PendingRequestReport->dtStart = std::min(m_PendingRequestReport->dtStart, std::floor(dtStart));
      m_PendingRequestReport->dtEnd = std::max(m_PendingRequestReport->dtEnd, EndOfTheDay(dtEnd));
    }
    return;
  }
  ClearReportPerformance(m_lstOperationHistoryReport, true);
  // The range only grows. After days 100 to 110, a request for 120 to 130 asks for 100 to 130, so
  // the days between come too and the whole history arrives in one answer.
  const bool bCovered = m_dtLastStartRequestReport != 0 && m_dtLastEndRequestReport != 0;
  m_dtLastStartRequestReport =
      bCovered ? std::min(m_dtLastStartRequestReport, std::floor(dtStart)) : std::floor(dtStart);
  m_dtLastEndRequestReport = bCovered ? std::max(m_dtLastEndRequestReport, EndOfTheDay(dtEnd)) : EndOfTheDay(dtEnd);
  // A fake request records the range as covered but sends nothing, so there is no answer to wait
  // for.
  if (bFakeRequest) {
    m_nMsgWaitingResult = 0;
    return;
  }
  // The number is stored before the request goes out, so an answer can be matched however soon it
  // comes.
  m_nMsgWaitingResult = GetNewMessageID();
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->WalletRequestPerformanceReport(m_Wallet.BrokerID(), m_Wallet.WalletType(), TWalletModel::wmNormal,
                                         m_nMsgWaitingResult, m_dtLastStartRequestReport, m_dtLastEndRequestReport,
                                         m_Wallet.WalletID(), m_Wallet.UserID());
  }
  AppendLogRoteamento("TWalletPosition.RequestReport : {} >> {}", DateTimeToStr(m_dtLastStartRequestReport),
                      DateTimeToStr(m_dtLastEndRequestReport));
}

void TWalletReports::SubscribeResultReportPerformance(const KrovanReportPerformance& History, bool bFakeRequest) {
  // An answer numbered -1 closes the main subscription whatever the wallet is waiting for.
  const std::int64_t M = History.nMessageID;
  // The answer closes a subscription before a request, and the main one before the replay one.
  const bool bMainSubscribed = M == -1 || (bFakeRequest && m_nMsgWaitingResult == -1) ||
                               (IsSubscribed(m_ossSubscribeStatus) && m_nMsgWaitingResult == M);
  // Main and replay keep separate states and message numbers, so one can finish while the other
  // still waits.
  const bool bReplaySubscribed = IsSubscribed(m_ossSubscribeStatusReplay) && m_nMsgWaitingResultReplay == M;
  const bool bMainRequested = m_ossSubscribeStatus == ossSubscribeRequested && m_nMsgWaitingResult == M;
  const bool bReplayRequested = m_ossSubscribeStatusReplay == ossSubscribeRequested && m_nMsgWaitingResultReplay == M;
  // If the number fits both a main subscription still being requested and a replay one already
  // subscribed, the replay one takes the answer.
  if (bMainSubscribed || (bMainRequested && !bReplaySubscribed)) {
    m_nMsgWaitingResult = 0;
    m_ossSubscribeStatus = ossSubscribedFull;
  } else if (bReplaySubscribed || bReplayRequested) {
    m_nMsgWaitingResultReplay = 0;
    m_ossSubscribeStatusReplay = ossSubscribedFull;
  } else if (m_nMsgWaitingResult != 0 || m_nMsgWaitingResultReplay != 0) {
    // An answer to no request of this wallet.
    const bool bMain = m_nMsgWaitingResult != 0;
    AppendLogError(
        "TWalletPosition.SubscribeResultReportPerformance : BrokerID={} AccountID={} SubAccountID={} MessageID={} "
        "{}={}{}",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, M,
        bMain ? "MessageIDWaiting" : "MessageIDWaitingReplay", bMain ? m_nMsgWaitingResult : m_nMsgWaitingResultReplay,
        OperationCount(History));
  }
  // Runs for unmatched answers as well: what counts is that the main subscription is complete and
  // no request is under way.
  if (m_ossSubscribeStatus != ossSubscribedFull || m_nMsgWaitingResult > 0 || !m_PendingRequestReport) return;
  // The range is copied and the record released first, so the request made below does not find
  // itself still pending.
  const TOrderRequestRec pending = *m_PendingRequestReport;
  m_PendingRequestReport.reset();
  RequestReport(bFakeRequest, pending.dtStart, pending.dtEnd);
}

void TWalletReports::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  // Closes the request before storing anything. It may start a postponed request, which calls
  // ClearReportPerformance on the history list; operations stored earlier would be exposed to
  // that.
  SubscribeResultReportPerformance(History, false);
  if (History.lstOperation.empty()) {
    AppendLogRoteamento(
        "TWalletPosition.HistoryReportPerformance : BrokerID={} AccountID={} SubAccountID={} MessageID={} "
        "lstOperation=NIL",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, History.nMessageID);
  }
  // An operation that the wallet cannot take is reported and dropped; the others of the answer are still taken.
  for (OperationPerformance& operation : History.lstOperation) {
    // UpdateReportPerformance may move the operation's content away, so the handler reads only its
    // number and the list is emptied after the loop.
    Guarded([&] { UpdateReportPerformance(operation, true); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(
                  &m_Wallet, fmt::format("TWalletPosition.HistoryResultReportPerformance : WalletID={} OperationID={} "
                                         "Error={}",
                                         m_Wallet.WalletID(), operation.nOperationID, error));
            });
  }
  History.lstOperation.clear();
}

// Chooses the list, then adds, replaces or extends the operation with the same number, and finally
// puts it in its place. False means that no list would take it; dropping older news still counts
// as success. The bFromFull flag only silences the log of changed sizes.
bool TWalletReports::UpdateReportPerformance(OperationPerformance& Performance, bool bFromFull) {
  const std::size_t nReplay = m_lstOperationReplayReport.size();
  const std::size_t nToday = m_lstOperationTodayReport.size();
  const std::size_t nHistory = m_lstOperationHistoryReport.size();
  const IPositionServices& services = m_Wallet.Services();
  TDateTime now = services.ServerClock(false);
  // For an international asset, "today" is the day at its exchange, which can differ from the
  // server's.
  if (Performance.AssetID.IsInternational()) now = services.ServerToExchangeTime(Performance.AssetID.nBolsa);

  TOperationList* list = nullptr;
  if (IsReplayExchange(Performance.AssetID.nBolsa)) {
    // Without an active replay the list stays null and the operation is refused below.
    if (HasActiveReplay(Performance.AssetID)) list = &m_lstOperationReplayReport;
  } else if (IsOpenOperation(Performance) || std::floor(Performance.dtClose) == std::floor(now)) {
    list = &m_lstOperationTodayReport;
  } else {
    list = &m_lstOperationHistoryReport;
  }
  if (!list) {
    AppendLogRoteamento("TWalletPosition.UpdateReportPerformance: ERROR lstOperations=NIL");
    return false;
  }
  // Trades that add up beyond any quantity are an error naming the trade, before anything is stored.
  Performance.nMaxExposure = OperationMaxExposure(Performance);

  // A null pointer means that the number is new to this list. The index is kept apart because the
  // final repositioning needs it in each case.
  const TFoundOperation found = FindOperationByID(*list, Performance.nOperationID);
  int index = found.nIndex;
  if (!found.pOperation) {
    list->push_back(std::move(Performance));
    index = static_cast<int>(list->size()) - 1;
  } else if (!IsOpenOperation(*found.pOperation) && IsOpenOperation(Performance)) {
    // The server reported as open what it had closed: the older news is dropped.
    AppendLogRoteamento(
        "TWalletPosition.UpdateReportPerformance : Regressao descartada OperationID={} AssetID={} LocalDtClose={} "
        "LocalTrades={} NewTrades={} Full={}",
        Performance.nOperationID, Performance.AssetID.ToString(), DateTimeToStr(found.pOperation->dtClose),
        found.pOperation->lstTrades.size(), Performance.lstTrades.size(), BoolToStr(Performance.bFull));
    return true;
  } else if (Performance.bFull) {
    *found.pOperation = std::move(Performance);
  } else {
    // A partial update overwrites the fields below but appends its trades: 3 stored and 2 received
    // make 5. A full one, in the branch above, replaces the list instead.
    OperationPerformance& stored = *found.pOperation;
    stored.dtOpen = Performance.dtOpen;
    stored.dtClose = Performance.dtClose;
    stored.Side = Performance.Side;
    stored.nSellQtd = Performance.nSellQtd;
    stored.nBuyQtd = Performance.nBuyQtd;
    stored.dSellPrice = Performance.dSellPrice;
    stored.dBuyPrice = Performance.dBuyPrice;
    stored.dBrokerage = Performance.dBrokerage;
    for (TradesOperation& trade : Performance.lstTrades) stored.lstTrades.push_back(std::move(trade));
    Performance.lstTrades.clear();
  }
  // New dates can change where the operation belongs in the list, so it is repositioned after a
  // change as well as after an insertion.
  RepositionPerformanceItem(*list, index);
  if (!bFromFull && (nReplay != m_lstOperationReplayReport.size() || nToday != m_lstOperationTodayReport.size() ||
                     nHistory != m_lstOperationHistoryReport.size())) {
    AppendLogRoteamento(
        "TWalletPosition.UpdateReportPerformance : WalletID={} LastReplay={} Replay={} LastToday={} Today={} "
        "LastHistory={} History={}",
        m_Wallet.WalletID(), nReplay, m_lstOperationReplayReport.size(), nToday, m_lstOperationTodayReport.size(),
        nHistory, m_lstOperationHistoryReport.size());
  }
  return true;
}

// Forgetting the range lets the same days be requested again; otherwise RequestReport would take
// them as covered. Zeroing the number stops the failed request from holding back the next one.
void TWalletReports::ServerRequestFailedReportPerformance() {
  m_dtLastStartRequestReport = 0;
  m_dtLastEndRequestReport = 0;
  m_nMsgWaitingResult = 0;
}

// Runs at the change of day. Until a new subscription completes, RequestReport parks any range
// that is not yet covered.
void TWalletReports::ClearRequests() {
  m_ossSubscribeStatus = ossNotSubscribed;
  m_ossSubscribeStatusReplay = ossNotSubscribed;
}

}  // namespace velmar
