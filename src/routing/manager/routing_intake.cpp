// What the Krovan client thread hands the routing manager. Every SafeAdd takes the record over, holds one queue's lock
// only to append, and logs and posts outside it.
#include "routing/manager/routing_intake.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/guarded.h"
#include "core/log_name.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/asset_log_name.h"
#include "model/routing/algo_requests.h"
#include "model/routing/back_office_records.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/wallet_records.h"
#include "platform/awake_post.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/short_copy.h"
#include "routing/manager/algoritmos_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"

namespace velmar {
namespace {

// The results and reports of one request come in frames of their own, mostly in one block of received bytes: the
// Krovan client thread wakes the connector for them once, when it has handled the block.
void PostOrderSignals(TReceiver manager, TMessageID id) { SafePost(manager, TMessage(id)); }

void WakeForOrderSignals(TWindowHandle manager, TMessageID id) { PostAtMessageEnd(manager, id, PostOrderSignals); }

// A report, which the host waits for, is handed on at once to a connector that is awake, as while it awaits the
// answer: the connector takes the results before it and the report while this thread decodes the rest of the block,
// and the wake-up that waited for the block's end goes now instead. The results alone wait for the block's end, so
// that the connector's lines of them do not come between this thread's lines of the frames that follow: each line that
// one thread writes after the other's moves the log's queue between their processors, which took both threads longer
// than the wait.
void WakeForReport(TWindowHandle manager, bool bWasEmpty) {
  static constexpr TMessageID c_arSameItems[] = {WM_KROVAN_MSG_RETURN, WM_KROVAN_ORDER_RETURN};
  if (!bWasEmpty) {
    BringForwardIfAwake(manager, c_arSameItems);
  } else if (!PostIfAwake(manager, WM_KROVAN_ORDER_RETURN, PostOrderSignals, c_arSameItems)) {
    WakeForOrderSignals(manager, WM_KROVAN_ORDER_RETURN);
  }
}

}  // namespace

// Handles.

TWindowHandle TRoutingIntake::GetHandle() const { return m_Manager.GetHandle(); }

TWindowHandle TRoutingIntake::GetAlgoritmosHandle() const {
  const TAlgoritmosManager* manager = m_Manager.AlgoritmosManager();
  return manager ? manager->Handle() : NoWindow;
}
TWindowHandle TRoutingIntake::GetWalletHandle() const { return g_WalletManagerHandle; }

// Back office. The broker of leverages, exposure and tags travels in their cell, though no consumer reads it.

void TRoutingIntake::SafeAddBackofficeAccountDescription(std::int32_t brokerID, BackOfficeAccountDesc&& account) {
  m_Manager.HandOver().m_lstBackOfficeAccDesc.Add({brokerID, std::move(account)});
}

void TRoutingIntake::SafeAddBackOfficeAccountLeverages(std::int32_t brokerID, BackOfficeAccountLeverage&& leverage) {
  m_Manager.HandOver().m_lstBackOfficeAccLeverage.Add({brokerID, std::move(leverage)});
}

void TRoutingIntake::SafeAddBackOfficeAccountExposure(std::int32_t brokerID, TAccountExposure&& exposure) {
  m_Manager.HandOver().m_lstBackOfficeAccExposure.Add({brokerID, std::move(exposure)});
}

void TRoutingIntake::SafeAddBackOfficeTarnisExtrato(std::int32_t brokerID, TTarnisExtratoList&& statement) {
  m_Manager.HandOver().m_lstTarnisExtrato.Add({brokerID, std::move(statement)});
}

void TRoutingIntake::SafeAddBackOfficeTags(std::int32_t brokerID, TAccountBackOfficeTags&& tags) {
  m_Manager.HandOver().m_lstBackOfficeGeneric.Add({brokerID, std::move(tags)});
}

void TRoutingIntake::SafeAddFinancialBalanceResult(KrovanBalanceReturnMsgRec&& balance) {
  m_Manager.HandOver().m_lstBackOfficeReturn.Add(std::move(balance));
}

void TRoutingIntake::SafeAddTesouroUserTitles(TesouroAccountListRec&& titles) {
  m_Manager.HandOver().m_mhTesouroTitles.Send(std::move(titles));
}

// Accounts.

void TRoutingIntake::SafeAddAccountDesc(std::int32_t brokerID, AccountDesc&& account) {
  m_Manager.HandOver().m_mhSignal.Send(TAccountDescSignal{brokerID, std::move(account)});
}

void TRoutingIntake::SafeAddPositionMode(std::int32_t, TPositionModeRequest&& mode) {
  SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_BACKOFFICE_POSITION_MODE_RETURN, std::move(mode));
}

void TRoutingIntake::SafeAddAccountConfig(std::int32_t, TPositionAccoutConfig&& config) {
  SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_BACKOFFICE_ACCOUNT_CONFIG_RETURN, std::move(config));
}

void TRoutingIntake::SafeAddSubAccountResultCode(KrovanMessageResultRec&& result) {
  m_Manager.HandOver().m_lstSubAccountResult.Add(std::move(result));
}

void TRoutingIntake::SafeAddRealTimeMargin(TKrovanExposureUpdate&& update) {
  m_Manager.HandOver().m_lstRealTimeMargin.Add(std::move(update));
}

void TRoutingIntake::SafeAddRealTimeBalance(TKrovanExposureUpdate&& update) {
  m_Manager.HandOver().m_lstRealTimeBalance.Add(std::move(update));
}

// Orders: one list, so that they are handled in the order of arrival.

namespace {

// What the line of a result shows of it, kept aside before the result joins the list while the line is written at
// all. Its two texts are copied into the line's own room when they fit there, as nearly all do, so that keeping them
// takes no allocation. A text that cannot be kept (the memory is short) is reported and drops the line alone: the
// result goes on to the list all the same.
class TOrderResultLine {
 public:
  explicit TOrderResultLine(const KrovanMessageResultRec& result)
      : m_bKept(AppendLogRotOptional.Enabled()),
        m_nBrokerID(result.nBrokerID),
        m_nMessageID(result.nMessageID),
        m_ResultCode(result.ResultCode) {
    if (!m_bKept) return;
    const std::size_t nClOrdID = result.strClOrdID.size();
    const std::size_t nMessage = result.strMessage.size();
    char* room = m_arRoom.data();
    if (nClOrdID + nMessage > m_arRoom.size()) {
      room = RoomBeyond(nClOrdID + nMessage);
      if (!room) return;
    }
    CopyShort(room, result.strClOrdID.data(), nClOrdID);
    CopyShort(room + nClOrdID, result.strMessage.data(), nMessage);
    m_strClOrdID = {room, nClOrdID};
    m_strMessage = {room + nClOrdID, nMessage};
  }
  TOrderResultLine(const TOrderResultLine&) = delete;
  TOrderResultLine& operator=(const TOrderResultLine&) = delete;

  void Drop() { m_bKept = false; }

  // A merged result carries the client order id of the one that it replaced when it brought none.
  void Merged(const KrovanMessageResultRec& replaced) {
    m_bFound = true;
    if (!m_bKept || !m_strClOrdID.empty()) return;
    BorrowClOrdID(replaced);
  }

  void Write() const {
    if (!m_bKept) return;
    AppendLogRotOptional(
        "TRoteamentoManager.SafeAddOrderResult : BrokerID={} ClOrdID={} MessageID={} Status={} Message={} Found={}",
        m_nBrokerID, m_strClOrdID, m_nMessageID, TLogName(m_ResultCode, ToString), m_strMessage,
        m_bFound ? std::string_view("True") : std::string_view("False"));
  }

 private:
  // The copies that allocate, out of the way of the others: each reports its failure and drops the line. The line
  // reports as the routing manager's own part, as its list does; the report keeps no more of its sender.
  [[gnu::cold, gnu::noinline]] char* RoomBeyond(std::size_t nSize) noexcept {
    char* room = nullptr;
    Guarded([&] { room = m_strRoom.assign(nSize, '\0').data(); }, [&](const std::string& error) { Unbuilt(error); });
    return room;
  }
  [[gnu::cold, gnu::noinline]] void BorrowClOrdID(const KrovanMessageResultRec& replaced) noexcept {
    Guarded(
        [&] {
          m_strReplacedClOrdID = replaced.strClOrdID;
          m_strClOrdID = m_strReplacedClOrdID;
        },
        [&](const std::string& error) { Unbuilt(error); });
  }
  void Unbuilt(const std::string& error) noexcept {
    Drop();
    static constexpr std::string_view c_strWhere = "TRoteamentoManager.SafeAddOrderResult log : ";
    std::string text;
    // Short of memory, the report may not be built either: its opening words then go alone.
    Guarded([&] { text = fmt::format("{}{} {}", c_strWhere, m_nMessageID, error); }, [](const std::string&) {});
    TExceptionObject::SilentException(this, text.empty() ? c_strWhere : std::string_view(text));
  }

  bool m_bKept;
  bool m_bFound = false;
  decltype(KrovanMessageResultRec::nBrokerID) m_nBrokerID;
  decltype(KrovanMessageResultRec::nMessageID) m_nMessageID;
  TMessageResultCode m_ResultCode;
  // In m_arRoom, or in m_strRoom when they do not fit; a merged result's borrowed id in m_strReplacedClOrdID.
  std::string_view m_strClOrdID, m_strMessage;
  std::array<char, 128> m_arRoom;
  std::string m_strRoom, m_strReplacedClOrdID;
};

}  // namespace

// Made in a place of the list, as a lent result is.
void TRoutingIntake::SafeAddOrderResult(KrovanMessageResultRec&& result) {
  TOrderResultLoan loan = LendOrderResult();
  *loan = std::move(result);
  SafeAddLentOrderResult(std::move(loan));
}

TOrderResultLoan TRoutingIntake::LendOrderResult() {
  TPendingOrderSignalList::TPlace& place = m_Manager.PendingOrderSignals().LendResult();
  return TOrderResultLoan(*this, std::get<KrovanMessageResultRec>(place->pData), &place);
}

// A replaced result's place goes back with the loan, after the line.
void TRoutingIntake::SafeAddLentOrderResult(TOrderResultLoan&& result) {
  TOrderResultLoan loan(std::move(result));
  TOrderResultLine line(*loan);
  bool bWake = false;
  Guarded(
      [&] {
        const auto added = m_Manager.PendingOrderSignals().AddLentOrderResult(
            *static_cast<TPendingOrderSignalList::TPlace*>(loan.Place()));
        if (!added.pReplaced) {
          loan.Spend();
          bWake = added.bWasEmpty;
          return;
        }
        auto& replaced = std::get<KrovanMessageResultRec>((*added.pReplaced)->pData);
        loan.Trade(replaced, added.pReplaced);
        line.Merged(replaced);
      },
      [&](const std::string& error) {
        AppendLogRoteamento("TRoteamentoManager.SafeAddOrderResult : ERROR={}", error);
        TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.SafeAddOrderResult: Exception=" + error);
        line.Drop();
        AppendLogRotOptional("TRoteamentoManager.SafeAddOrderResult : ERROR=Corrupted Message");
      });
  line.Write();
  if (bWake) WakeForOrderSignals(m_Manager.GetHandle(), WM_KROVAN_MSG_RETURN);
}

namespace {

// What the line of a report that replaced a waiting one shows of it, as it came: kept aside, under the list's lock,
// only when the report replaces one, and written out after the lock.
struct TFullOrderLine {
  explicit TFullOrderLine(const KrovanOrderRec& order)
      : nBrokerID(order.nBrokerID),
        strAccountID(order.strAccountID),
        strSubAccountID(order.strSubAccountID),
        strClOrdID(order.strClOrdID),
        nTaskID(order.nTaskID),
        nWalletID(order.nWalletID),
        nMessageID(order.nMessageID),
        nVelmarID(order.nVelmarID),
        nHedgeID(order.nHedgeID),
        strCrossID(order.strCrossID),
        Status(order.Status) {}

  void Write() const {
    AppendLogRotOptional(
        "TRoteamentoManager.SafeAddFullOrder : BrokerID={} Conta={} SubConta={} ClOrdID={} TaskID={} WalletID={} "
        "MessageID={} VelmarID={} HedgeID={} CrossID={} Status={} Found=True",
        nBrokerID, strAccountID, strSubAccountID, strClOrdID, nTaskID, nWalletID, nMessageID, nVelmarID, nHedgeID,
        strCrossID, ToString(Status));
  }

  decltype(KrovanOrderRec::nBrokerID) nBrokerID;
  std::string strAccountID, strSubAccountID, strClOrdID;
  decltype(KrovanOrderRec::nTaskID) nTaskID;
  decltype(KrovanOrderRec::nWalletID) nWalletID;
  decltype(KrovanOrderRec::nMessageID) nMessageID;
  decltype(KrovanOrderRec::nVelmarID) nVelmarID;
  decltype(KrovanOrderRec::nHedgeID) nHedgeID;
  std::string strCrossID;
  TOrderStatus Status;
};

class TFullOrderWatch final : public TPendingOrderSignalList::TReplacementWatch {
 public:
  void Replacing(const KrovanOrderRec& arrived) override { m_Line.emplace(arrived); }
  void Write() const {
    if (m_Line) m_Line->Write();
  }

 private:
  std::optional<TFullOrderLine> m_Line;
};

// A report that replaced a waiting one has its line written; another wakes the connector (WakeForReport).
void FullOrderAdded(TWindowHandle manager, bool bReplaced, bool bWasEmpty, const TFullOrderWatch& watch) {
  if (bReplaced) {
    watch.Write();
  } else {
    WakeForReport(manager, bWasEmpty);
  }
}

}  // namespace

void TRoutingIntake::SafeAddFullOrder(KrovanOrderRec&& order) {
  TFullOrderWatch watch;
  const auto added =
      m_Manager.PendingOrderSignals().AddFullOrder(std::move(order), AppendLogRotOptional.Enabled() ? &watch : nullptr);
  FullOrderAdded(m_Manager.GetHandle(), added.Replaced.has_value(), added.bWasEmpty, watch);
}

TFullOrderLoan TRoutingIntake::LendFullOrder() {
  TPendingOrderSignalList::TPlace& place = m_Manager.PendingOrderSignals().LendReport();
  return TFullOrderLoan(*this, std::get<KrovanOrderRec>(place->pData), &place);
}

// A replaced report's place goes back with the loan, after the line.
void TRoutingIntake::SafeAddLentFullOrder(TFullOrderLoan&& order) {
  TFullOrderLoan loan(std::move(order));
  TFullOrderWatch watch;
  const auto added = m_Manager.PendingOrderSignals().AddLentFullOrder(
      *static_cast<TPendingOrderSignalList::TPlace*>(loan.Place()), AppendLogRotOptional.Enabled() ? &watch : nullptr);
  if (added.pReplaced) {
    loan.Trade(std::get<KrovanOrderRec>((*added.pReplaced)->pData), added.pReplaced);
  } else {
    loan.Spend();
  }
  FullOrderAdded(m_Manager.GetHandle(), added.pReplaced != nullptr, added.bWasEmpty, watch);
}

void TRoutingIntake::ReturnLent(KrovanOrderRec&, void* place) {
  m_Manager.PendingOrderSignals().ReturnLent(*static_cast<TPendingOrderSignalList::TPlace*>(place));
}

void TRoutingIntake::ReturnLent(KrovanMessageResultRec&, void* place) {
  m_Manager.PendingOrderSignals().ReturnLent(*static_cast<TPendingOrderSignalList::TPlace*>(place));
}

void TRoutingIntake::SafeAddOrderHistory(KrovanOrderHistoryListRec&& history) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddOrderHistory : BrokerID={} Conta={} OrderTodayCount={} OrderHistoryCount={} "
      "OrderReplayCount={} Type={}",
      history.nBrokerID, history.strAccountID, history.lstOrderToday.size(), history.lstOrderHistory.size(),
      history.lstOrderReplay.size(), ToString(history.ResultType));
  if (m_Manager.PendingOrderSignals().AddOrderHistory(std::move(history))) {
    SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_HISTORY_RETURN);
  }
}

void TRoutingIntake::SafeAddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddOrderChecksum : BrokerID={} AccountID={} Checksum={} SubAccountID={} OrderCount={}",
      checksum.nBrokerID, checksum.strAccount, checksum.nChecksum, checksum.strSubAccount, checksum.nOrderCount);
  if (m_Manager.PendingOrderSignals().AddOrderChecksum(std::move(checksum))) {
    SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_HISTORY_CHECKSUM);
  }
}

void TRoutingIntake::SafeAddWalletDefinition(TNewWallet&& wallet) {
  if (m_Manager.PendingOrderSignals().AddWalletDefinition(std::move(wallet))) {
    WakeForOrderSignals(m_Manager.GetHandle(), WM_KROVAN_ORDER_RETURN);
  }
}

// OCO strategies.

void TRoutingIntake::SafeAddActiveStrategies(ActiveStrategiesRec&& strategies, TKrovanResultType resultType) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddActiveStrategies : BrokerID={} Conta={} Result={} MessageID={} Count={}",
      strategies.nBrokerID, strategies.strAccountID, ToString(resultType), strategies.nMessageID,
      strategies.lstActiveStrategies.size());
  m_Manager.HandOver().m_lstAddActiveStrat.Add({std::move(strategies), resultType});
}

void TRoutingIntake::SafeAddFullStrategy(StrategyResultRec&& result) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddFullStrategy : BrokerID={} Conta={} SubConta={} ClOrdID={} MessageID={} StrategyID={} "
      "Status={}",
      result.nBrokerID, result.strAccountID, result.strSubAccountID, result.strClOrdID, result.nMessageID,
      result.nStrategyID, ToString(result.srStatus));
  SafePostMessage(m_Manager.GetHandle(), WM_OCO_STRATEGY_RESULT, std::move(result));
}

void TRoutingIntake::SafeAddStrategyOrder(StrategyOrderRec&& order) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddStrategyOrder : BrokerID={} Conta={} SubConta={} nMessageID={} StrategyID={} "
      "ClOrdID={} VelmarID={}",
      order.nBrokerID, order.strAccountID, order.strSubAccountID, order.nMessageID, order.nStrategyID, order.strClOrdID,
      order.nVelmarID);
  SafePostMessage(m_Manager.GetHandle(), WM_OCO_STRATEGY_ORDER_UPDATE, std::move(order));
}

void TRoutingIntake::SafeAddOCOStrategyModification(StrategyReturnRec&& change) {
  m_Manager.HandOver().m_lstOCOStrategy.Add(std::move(change));
}

// Positions and performance.

void TRoutingIntake::SafeAddPositionFull(KrovanOrderHistoryListRec&& positions, TKrovanResultType resultType) {
  // The answer that ends the whole position load is worth a line in the main log.
  const TLogCategory& log =
      resultType == TKrovanResultType::hrtPositionEndAll ? AppendLogRoteamento : AppendLogRotOptional;
  log("TRoteamentoManager.SafeAddPositionFull: BrokerID={} AccountID={} SubAccountID={} CountOpen={} CountDaily={} "
      "MessageID={} Result={}",
      positions.nBrokerID, positions.strAccountID, positions.strSubAccountID, positions.lstOpen.size(),
      positions.lstDaily.size(), positions.nMessageID, ToString(resultType));
  m_Manager.HandOver().m_mhSignal.Send(TPositionFullSignal{std::move(positions), resultType});
}

void TRoutingIntake::SafeAddAccountPositionList(KrovanAccountPositionReturnRec&& custody) {
  AppendLogRotOptional("TRoteamentoManager.SafeAddAccountPositionList : BrokerID={} Conta={}", custody.nBrokerID,
                       custody.strAccountID);
  m_Manager.HandOver().m_lstAccountPositionList.Add(std::move(custody));
}

// Made in a place of the queue, as a lent position is.
void TRoutingIntake::SafeAddOpenPosition(AccountOpenPositionRec&& position) {
  TOpenPositionLoan loan = LendOpenPosition();
  *loan = std::move(position);
  SafeAddLentOpenPosition(std::move(loan));
}

void TRoutingIntake::SafeAddDailyPosition(AccountTotalPositionRec&& position) {
  TDailyPositionLoan loan = LendDailyPosition();
  *loan = std::move(position);
  SafeAddLentDailyPosition(std::move(loan));
}

// The place itself is the mark of where a lent position lies.
TOpenPositionLoan TRoutingIntake::LendOpenPosition() {
  AccountOpenPositionRec& position = m_Manager.HandOver().m_mhOpenPosition.Lend();
  return TOpenPositionLoan(*this, position, &position);
}

void TRoutingIntake::SafeAddLentOpenPosition(TOpenPositionLoan&& position) {
  TOpenPositionLoan loan(std::move(position));
  m_Manager.HandOver().m_mhOpenPosition.Send(*loan);
  loan.Spend();
}

TDailyPositionLoan TRoutingIntake::LendDailyPosition() {
  AccountTotalPositionRec& position = m_Manager.HandOver().m_mhDailyPosition.Lend();
  return TDailyPositionLoan(*this, position, &position);
}

void TRoutingIntake::SafeAddLentDailyPosition(TDailyPositionLoan&& position) {
  TDailyPositionLoan loan(std::move(position));
  const AccountTotalPositionRec& daily = *loan;
  std::string cut;
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddDailyPosition : BrokerID={} Conta={} SubConta={} Ticker={}{} BuyQtd={} SellQtd={}",
      daily.nBrokerID, daily.strAccountID, daily.strSubAccountID, TickerShown(daily.AssetID, cut),
      TAssetNameTail(daily.AssetID), daily.nConsolBuyQtd, daily.nConsolSellQtd);
  m_Manager.HandOver().m_mhDailyPosition.Send(*loan);
  loan.Spend();
}

void TRoutingIntake::ReturnLent(AccountOpenPositionRec& position, void*) {
  m_Manager.HandOver().m_mhOpenPosition.GiveBack(position);
}

void TRoutingIntake::ReturnLent(AccountTotalPositionRec& position, void*) {
  m_Manager.HandOver().m_mhDailyPosition.GiveBack(position);
}

void TRoutingIntake::SafeAddPerformanceHistoryResult(KrovanReportPerformance&& report) {
  m_Manager.HandOver().m_mhPerformanceReport.Send({TPerformanceReportType::prtHistory, std::move(report)});
}

void TRoutingIntake::SafeAddPerformanceUpdateResult(KrovanReportPerformance&& report) {
  m_Manager.HandOver().m_mhPerformanceReport.Send({TPerformanceReportType::prtUpdate, std::move(report)});
}

// Simulator accounts.

void TRoutingIntake::SafeAddSimRiskUpdateResponse(TKrovanSimRiskUpdateRec&& update) {
  SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_RISK_SIM_UPDATE_RETURN, std::move(update));
}

void TRoutingIntake::SafeAddSimAssetRuleResponse(TKrovanSimAssetRuleResponse&& response) {
  SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_ASSET_RULE_UPDATE_RETURN, std::move(response));
}

void TRoutingIntake::SafeAddSimAssetGroupsResponse(TKrovanSimAssetGroupsResponse&& response) {
  SafePostMessage(m_Manager.GetHandle(), WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN, std::move(response));
}

// Passed on to the algorithm and wallet managers, which queue them for their own windows. Until the algorithm manager
// exists, what it would take is released here.

void TRoutingIntake::AlgoritmosManagerSafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& history) {
  if (TAlgoritmosManager* manager = m_Manager.AlgoritmosManager())
    manager->Histories().SafeAddDumbarTaskReturn(std::move(history));
}

void TRoutingIntake::AlgoritmosManagerSafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& history) {
  if (TAlgoritmosManager* manager = m_Manager.AlgoritmosManager())
    manager->Histories().SafeAddDumbarCareReturn(std::move(history));
}

void TRoutingIntake::WalletManagerSafeAddWalletOpenPosition(AccountOpenPositionRec&& position) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Intake().SafeAddWalletOpenPosition(std::move(position));
}

void TRoutingIntake::WalletManagerSafeAddWalletDailyPosition(AccountTotalPositionRec&& position) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Intake().SafeAddWalletDailyPosition(std::move(position));
}

void TRoutingIntake::WalletManagerSafeAddWalletPositionFull(WalletHistoryListRec&& positions) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Intake().SafeAddWalletPositionFull(std::move(positions));
}

void TRoutingIntake::WalletManagerSafeAddWalletHistoryFull(WalletHistoryListRec&& history) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Lists().SafeAddWalletHistoryFull(std::move(history));
}

void TRoutingIntake::WalletManagerSafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& history) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Lists().SafeAddWalletStrategyHistoryFull(std::move(history));
}

void TRoutingIntake::WalletManagerSafeAddWalletStrategySingle(WalletStrategyRec&& strategy) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Lists().SafeAddWalletStrategySingle(std::move(strategy));
}

void TRoutingIntake::WalletManagerSafeAddWalletStrategyFull(WalletStrategyListRec&& strategies) {
  if (TWalletManager* manager = m_Manager.FindWalletManager())
    manager->Lists().SafeAddWalletStrategyFull(std::move(strategies));
}

void TRoutingIntake::WalletManagerSafeAddRealTimeData(RealTimePacket&& packet) {
  if (TWalletManager* manager = m_Manager.FindWalletManager()) manager->Lists().SafeAddRealTimeData(std::move(packet));
}

// The wallet connection ended: the wallet manager drops the positions still queued. On the Krovan client thread.
void TRoutingIntake::WalletDisconnect() {
  if (TWalletManager* manager = m_Manager.FindWalletManager()) manager->Intake().OnDisconnectProxy();
}

void TRoutingIntake::Disconnect() { m_Manager.Disconnection().Disconnect(); }

}  // namespace velmar
