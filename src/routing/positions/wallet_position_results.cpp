// The results of a wallet as the sums of its assets' results, the open and daily positions that the routing server
// sends, the wallet's operation-performance reports and its position summary.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/performance_records.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/text.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/position_result_sums.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TPositionType;
using enum TOperationSubscribeStatus;

bool IsReplayExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(nBolsa);
}

bool HasActiveReplay(const TAssetIdentifier& AssetID) {
  IReplayManager* replays = g_ReplayManager;
  return replays && replays->HasActiveReplay(AssetID, false);
}

// An operation whose close time has no date part is still open.
bool IsOpenOperation(const OperationPerformance& Operation) { return std::floor(Operation.dtClose) == 0; }

bool IsSubscribed(TOperationSubscribeStatus Status) {
  return Status == ossSubscribedPartially || Status == ossSubscribedFull;
}

// An answer without operations carries no list.
std::string OperationCount(const KrovanReportPerformance& History) {
  if (History.lstOperation.empty()) return " lstOperation=NIL";
  return fmt::format(" lstOperation.Count={}", History.lstOperation.size());
}

}  // namespace

// Results. A wallet sums all its assets, shown or not.

bool TWalletPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  return SumCustodyValues(dResult, dResultRS);
}

bool TWalletPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt, double& dResultPerc,
                                       double& dResultPip) {
  double gross = 0;
  return SumAssetResults(TResultKind::rkCustody, false, dResult, dResultRS, gross, dResultPt, dResultPerc, dResultPip);
}

bool TWalletPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                                    double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkOpen, false, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

bool TWalletPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                                     double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkDaily, false, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

// The per-asset forms look the key up as it is given.

bool TWalletPosition::GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                       double& dResultPt) {
  return AnswerOfAsset(FindAsset(AssetID), TResultKind::rkCustody,
                       {.dResult = &dResult, .dResultRS = &dResultRS, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                    double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID), TResultKind::rkOpen,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                    double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                    double& dResultPip) {
  return AnswerOfAsset(FindAsset(a_AssetID), TResultKind::rkOpen,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

bool TWalletPosition::GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                     double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID), TResultKind::rkDaily,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                     double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                     double& dResultPip) {
  return AnswerOfAsset(FindAsset(a_AssetID), TResultKind::rkDaily,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

// Positions from the server.

bool TWalletPosition::ClearAccountPositions(TKrovanResultType ResultType) {
  const bool bReplayEnd = ResultType == TKrovanResultType::hrtPositionReplayEnd;
  if (!bReplayEnd && ResultType != TKrovanResultType::hrtPositionEnd) return false;
  bool bHadOpen = false;
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    if (IsReplayExchange(asset.AssetID().nBolsa) != bReplayEnd) return;
    bHadOpen = asset.HasOpenPosition(ptUndefined) || bHadOpen;
    asset.ClearAccountPosition();
  });
  return bHadOpen;
}

TRotResultType TWalletPosition::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  m_bNeedUpdate = true;
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) return TRotResultType::rrFail;
  TRoteamentoWalletAsset* asset = GetAsset(PPosition.AssetID);
  return asset && asset->UpdateDailyPosition(PPosition) ? TRotResultType::rrSucess : TRotResultType::rrFail;
}

TRotResultType TWalletPosition::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  m_bUpdatedOpenPosition = true;
  m_bNeedUpdate = true;
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) return TRotResultType::rrFail;
  TRoteamentoWalletAsset* asset = GetAsset(PPosition.AssetID);
  if (!asset || !asset->UpdateOpenPosition(PPosition)) return TRotResultType::rrFail;
  m_bHasUpdatedFullPosition = true;
  return TRotResultType::rrSucess;
}

// Performance reports.

TDateTime TWalletPosition::ServerToday() const {
  const TRoteamentoManager* manager = m_Roteamento;
  return std::floor(manager ? manager->ServerClock() : GetServerDateTime());
}

std::int64_t TWalletPosition::GetNewMessageID() const {
  TRoteamentoManager* manager = m_Roteamento;
  TCorretora* broker = manager ? manager->FindBroker(m_nCorretora) : nullptr;
  return broker ? broker->GetNewMessageID(m_strAccount, m_nWalletID) : GetNextUniqueID();
}

void TWalletPosition::RequestReport(bool bFakeRequest, TDateTime dtStart, TDateTime dtEnd) {
  // Today's operations come with the subscription: a history ends yesterday at the latest.
  const TDateTime today = ServerToday();
  if (std::floor(dtStart) == today && std::floor(dtEnd) == today) return;
  const auto yesterdayAt = [&](TDateTime value) { return value - std::floor(value) + today - 1; };
  if (std::floor(dtStart) >= today) dtStart = yesterdayAt(dtStart);
  if (std::floor(dtEnd) >= today) dtEnd = yesterdayAt(dtEnd);
  if (m_dtLastStartRequestReport != 0 && m_dtLastEndRequestReport != 0 &&
      std::floor(m_dtLastStartRequestReport) <= std::floor(dtStart) &&
      std::floor(m_dtLastEndRequestReport) >= std::floor(dtEnd)) {
    return;
  }
  if (m_nMsgWaitingResult > 0 || m_ossSubscribeStatus != ossSubscribedFull) {
    if (!m_PendingRequestReport) {
      m_PendingRequestReport = std::make_unique<TOrderRequestRec>(
          TOrderRequestRec{.dtStart = dtStart, .dtEnd = dtEnd, .orsStatus = TOrderRequestStatus::orsPending});
    } else {
      m_PendingRequestReport->dtStart = std::min(m_PendingRequestReport->dtStart, std::floor(dtStart));
      m_PendingRequestReport->dtEnd = std::max(m_PendingRequestReport->dtEnd, EndOfTheDay(dtEnd));
    }
    return;
  }
  ClearReportPerformance(m_lstOperationHistoryReport, true);
  const bool bCovered = m_dtLastStartRequestReport != 0 && m_dtLastEndRequestReport != 0;
  m_dtLastStartRequestReport =
      bCovered ? std::min(m_dtLastStartRequestReport, std::floor(dtStart)) : std::floor(dtStart);
  m_dtLastEndRequestReport = bCovered ? std::max(m_dtLastEndRequestReport, EndOfTheDay(dtEnd)) : EndOfTheDay(dtEnd);
  if (bFakeRequest) {
    m_nMsgWaitingResult = 0;
    return;
  }
  m_nMsgWaitingResult = GetNewMessageID();
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->WalletRequestPerformanceReport(m_nCorretora, m_wtWalletType, TWalletModel::wmNormal, m_nMsgWaitingResult,
                                         m_dtLastStartRequestReport, m_dtLastEndRequestReport, m_nWalletID, m_nUserID);
  }
  AppendLogRoteamento("TWalletPosition.RequestReport : {} >> {}", DateTimeToStr(m_dtLastStartRequestReport),
                      DateTimeToStr(m_dtLastEndRequestReport));
}

void TWalletPosition::SubscribeResultReportPerformance(const KrovanReportPerformance& History, bool bFakeRequest) {
  const std::int64_t M = History.nMessageID;
  // The answer closes a subscription before a request, and the main one before the replay one.
  const bool bMainSubscribed = M == -1 || (bFakeRequest && m_nMsgWaitingResult == -1) ||
                               (IsSubscribed(m_ossSubscribeStatus) && m_nMsgWaitingResult == M);
  const bool bReplaySubscribed = IsSubscribed(m_ossSubscribeStatusReplay) && m_nMsgWaitingResultReplay == M;
  const bool bMainRequested = m_ossSubscribeStatus == ossSubscribeRequested && m_nMsgWaitingResult == M;
  const bool bReplayRequested = m_ossSubscribeStatusReplay == ossSubscribeRequested && m_nMsgWaitingResultReplay == M;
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
  if (m_ossSubscribeStatus != ossSubscribedFull || m_nMsgWaitingResult > 0 || !m_PendingRequestReport) return;
  const TOrderRequestRec pending = *m_PendingRequestReport;
  m_PendingRequestReport.reset();
  RequestReport(bFakeRequest, pending.dtStart, pending.dtEnd);
}

void TWalletPosition::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  SubscribeResultReportPerformance(History, false);
  if (History.lstOperation.empty()) {
    AppendLogRoteamento(
        "TWalletPosition.HistoryReportPerformance : BrokerID={} AccountID={} SubAccountID={} MessageID={} "
        "lstOperation=NIL",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, History.nMessageID);
  }
  // An operation that the wallet cannot take is reported and dropped; the others of the answer are still taken.
  for (OperationPerformance& operation : History.lstOperation) {
    Guarded([&] { UpdateReportPerformance(operation, true); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(
                  this, fmt::format("TWalletPosition.HistoryResultReportPerformance : WalletID={} OperationID={} "
                                    "Error={}",
                                    m_nWalletID, operation.nOperationID, error));
            });
  }
  History.lstOperation.clear();
}

bool TWalletPosition::UpdateReportPerformance(OperationPerformance& Performance, bool bFromFull) {
  const std::size_t nReplay = m_lstOperationReplayReport.size();
  const std::size_t nToday = m_lstOperationTodayReport.size();
  const std::size_t nHistory = m_lstOperationHistoryReport.size();
  const TRoteamentoManager* manager = m_Roteamento;
  TDateTime now = manager ? manager->ServerClock() : GetServerDateTime();
  if (manager && Performance.AssetID.IsInternational()) now = manager->ServerToExchangeTime(Performance.AssetID.nBolsa);

  TOperationList* list = nullptr;
  if (IsReplayExchange(Performance.AssetID.nBolsa)) {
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
  RepositionPerformanceItem(*list, index);
  if (!bFromFull && (nReplay != m_lstOperationReplayReport.size() || nToday != m_lstOperationTodayReport.size() ||
                     nHistory != m_lstOperationHistoryReport.size())) {
    AppendLogRoteamento(
        "TWalletPosition.UpdateReportPerformance : WalletID={} LastReplay={} Replay={} LastToday={} Today={} "
        "LastHistory={} History={}",
        m_nWalletID, nReplay, m_lstOperationReplayReport.size(), nToday, m_lstOperationTodayReport.size(), nHistory,
        m_lstOperationHistoryReport.size());
  }
  return true;
}

void TWalletPosition::ServerRequestFailedReportPerformance() {
  m_dtLastStartRequestReport = 0;
  m_dtLastEndRequestReport = 0;
  m_nMsgWaitingResult = 0;
}

void TWalletPosition::ClearRequests() {
  m_ossSubscribeStatus = ossNotSubscribed;
  m_ossSubscribeStatusReplay = ossNotSubscribed;
}

// Position summary.

void TWalletPosition::UpdatePositionResume(const TPositionResumeRec& PResumePos) {
  if (PResumePos.nWalletID != m_nWalletID || PResumePos.nUserID != m_nUserID || PResumePos.nBrokerID != m_nCorretora)
    return;
  for (const auto& [ticker, resume] : PResumePos.dctPositionResume) m_dctPositionResume[ticker] = resume;
}

}  // namespace velmar
