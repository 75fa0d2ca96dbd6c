// What the Krovan client thread hands the routing manager, and the window procedure that takes it in on the connector
// thread. Every SafeAdd takes the record over, holds one queue's lock only to append, and logs and posts outside it.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/algo_requests.h"
#include "model/routing/back_office_records.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/wallet_records.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "routing/brokers/algoritmos/algoritmos_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_message_timing.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

// Handling slower than this is logged.
constexpr std::int64_t c_nSlowMessage = NanosPerMilli;
// The financial update runs a batch per message, so only a much longer one is worth a line.
constexpr std::int64_t c_nSlowFinancialUpdate = 50 * NanosPerMilli;

// The results and reports of one request come in frames of their own, mostly in one block of received bytes: the
// Krovan client thread wakes the connector for them once, when it has handled the block.
void WakeForOrderSignals(TWindowHandle manager, TMessageID id) {
  // The lambda captures nothing: the window and the id come back to it as arguments, so a wake-up
  // that runs later refers to no local of the caller. The message is bare, without a record. What
  // it announces waits in m_PendingOrderSignals until the window procedure drains that list.
  PostAtMessageEnd(manager, id, [](TReceiver receiver, TMessageID wakeUp) { SafePost(receiver, TMessage(wakeUp)); });
}

}  // namespace

// Handles.

TWindowHandle TRoteamentoManager::GetAlgoritmosHandle() const {
  // The algorithm manager is created late, by AfterCreate or by the first GetAlgoritmosManager, so
  // NoWindow is a normal answer here and callers must be ready for it.
  return m_AlgoritmosManager ? m_AlgoritmosManager->Handle() : NoWindow;
}
// Reads the global handle and not m_WalletManager, so this answer does not depend on that pointer.
TWindowHandle TRoteamentoManager::GetWalletHandle() const { return g_WalletManagerHandle; }

// Back office. The broker of leverages, exposure and tags travels in their cell, though no consumer reads it.

void TRoteamentoManager::SafeAddBackofficeAccountDescription(std::int32_t brokerID, BackOfficeAccountDesc&& account) {
  // The braces build one cell from the broker id and the record. Nothing is posted by hand here,
  // unlike in the order methods further down: m_HandOver received the window's handle in the
  // constructor.
  m_HandOver.m_lstBackOfficeAccDesc.Add({brokerID, std::move(account)});
}

void TRoteamentoManager::SafeAddBackOfficeAccountLeverages(std::int32_t brokerID,
                                                           BackOfficeAccountLeverage&& leverage) {
  m_HandOver.m_lstBackOfficeAccLeverage.Add({brokerID, std::move(leverage)});
}

void TRoteamentoManager::SafeAddBackOfficeAccountExposure(std::int32_t brokerID, TAccountExposure&& exposure) {
  m_HandOver.m_lstBackOfficeAccExposure.Add({brokerID, std::move(exposure)});
}

void TRoteamentoManager::SafeAddBackOfficeTarnisExtrato(std::int32_t brokerID, TTarnisExtratoList&& statement) {
  m_HandOver.m_lstTarnisExtrato.Add({brokerID, std::move(statement)});
}

void TRoteamentoManager::SafeAddBackOfficeTags(std::int32_t brokerID, TAccountBackOfficeTags&& tags) {
  m_HandOver.m_lstBackOfficeGeneric.Add({brokerID, std::move(tags)});
}

// No broker id comes with a balance, so the cell is the record alone and whoever drains the list
// has only the record's own fields to go by.
void TRoteamentoManager::SafeAddFinancialBalanceResult(KrovanBalanceReturnMsgRec&& balance) {
  m_HandOver.m_lstBackOfficeReturn.Add(std::move(balance));
}

void TRoteamentoManager::SafeAddTesouroUserTitles(TesouroAccountListRec&& titles) {
  m_HandOver.m_mhTesouroTitles.Send(std::move(titles));
}

// Accounts.

void TRoteamentoManager::SafeAddAccountDesc(std::int32_t brokerID, AccountDesc&& account) {
  // One channel for two kinds of signal: account descriptions from here and TPositionFullSignal
  // from SafeAddPositionFull. The wrapper type tells them apart on the other side, so a new kind
  // needs a type of its own and not a bare record.
  m_HandOver.m_mhSignal.Send(TAccountDescSignal{brokerID, std::move(account)});
}

// The broker id is left unnamed because it goes no further. The record itself is the payload of
// the message, with no list between, so each call posts one message. Its id is neither in
// c_arHandlers nor in the table of FindNoticeHandler, so FindHandler goes on to its last two
// lookups for it.
void TRoteamentoManager::SafeAddPositionMode(std::int32_t, TPositionModeRequest&& mode) {
  SafePostMessage(GetHandle(), WM_KROVAN_BACKOFFICE_POSITION_MODE_RETURN, std::move(mode));
}

void TRoteamentoManager::SafeAddAccountConfig(std::int32_t, TPositionAccoutConfig&& config) {
  SafePostMessage(GetHandle(), WM_KROVAN_BACKOFFICE_ACCOUNT_CONFIG_RETURN, std::move(config));
}

void TRoteamentoManager::SafeAddSubAccountResultCode(KrovanMessageResultRec&& result) {
  m_HandOver.m_lstSubAccountResult.Add(std::move(result));
}

// Margin and balance updates share the type TKrovanExposureUpdate, and nothing in the cell says
// which one it is. Only the choice of list does, so swapping the two lists would compile and mix
// up the values.
void TRoteamentoManager::SafeAddRealTimeMargin(TKrovanExposureUpdate&& update) {
  m_HandOver.m_lstRealTimeMargin.Add(std::move(update));
}

void TRoteamentoManager::SafeAddRealTimeBalance(TKrovanExposureUpdate&& update) {
  m_HandOver.m_lstRealTimeBalance.Add(std::move(update));
}

// Orders: one list, so that they are handled in the order of arrival.

void TRoteamentoManager::SafeAddOrderResult(KrovanMessageResultRec&& result) {
  // The finished log line. It stays empty when the optional log is off and nothing failed, and is
  // written once near the end, whichever of the blocks below filled it.
  std::string text;
  std::optional<KrovanMessageResultRec> line;
  // The copy has to be made before the result is moved into the list, as its fields cannot be
  // relied on afterwards. With the log off the copy, strings included, is saved.
  if (AppendLogRotOptional.Enabled()) line = result;
  TPendingOrderSignalList::TAddResult<KrovanMessageResultRec> added;
  // An exception while the result joins the list ends in the second lambda and does not leave the
  // method. The variable added is declared outside because both the log line and the wake-up below
  // need it.
  Guarded([&] { added = m_PendingOrderSignals.AddOrderResult(std::move(result)); },
          [&](const std::string& error) {
            AppendLogRoteamento("TRoteamentoManager.SafeAddOrderResult : ERROR={}", error);
            TExceptionObject::SilentException(this, "TRoteamentoManager.SafeAddOrderResult: Exception=" + error);
            text = "TRoteamentoManager.SafeAddOrderResult : ERROR=Corrupted Message";
            // Without this the block below would format the copy and overwrite the error text just
            // set.
            line.reset();
          });
  // Example: a result for client order id "A1" is waiting and a newer one replaces it without
  // bringing an id. The line then shows ClOrdID=A1 and Found=True. Only the copy made for the log
  // is filled in here, since the list already holds the real record.
  if (line) {
    // A merged result carries the client order id of the one that it replaced when it brought none.
    if (added.Replaced && line->strClOrdID.empty()) line->strClOrdID = added.Replaced->strClOrdID;
    // Guarded apart from the adding: the result is already in the list at this point, so a failure
    // while formatting may cost the log line but must not skip the wake-up below. On such a
    // failure text stays empty and nothing is written to the optional log.
    Guarded(
        [&] {
          text = fmt::format(
              "TRoteamentoManager.SafeAddOrderResult : BrokerID={} ClOrdID={} MessageID={} Status={} Message={} "
              "Found={}",
              line->nBrokerID, line->strClOrdID, line->nMessageID, ToString(line->ResultCode), line->strMessage,
              BoolToLogText(added.Replaced.has_value()));
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(
              this, fmt::format("TRoteamentoManager.SafeAddOrderResult log : {} {}", line->nMessageID, error));
        });
  }
  if (!text.empty()) AppendLogRotOptional(text);
  // One wake-up serves all that gathers until the list is drained. Example: three new results
  // reach an empty list; the first finds it empty and asks for the message, the next two do not. A
  // result that replaced a waiting one needs none either, because the one it replaced was already
  // announced.
  if (!added.Replaced && added.bWasEmpty) WakeForOrderSignals(GetHandle(), WM_KROVAN_MSG_RETURN);
}

namespace {

// What the line of a report that replaced a waiting one shows of it, as it came: kept aside before the report joins
// the list, and written out only for that rare line.
struct TFullOrderLine {
  // Takes its fields by value, so the line stays valid after the order has been moved away. A
  // field added to the line has to be added in three places: here, in Write and among the members.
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
    // Found=True is a fixed part of the text because SafeAddFullOrder calls Write only after a
    // replacement.
    AppendLogRotOptional(
        "TRoteamentoManager.SafeAddFullOrder : BrokerID={} Conta={} SubConta={} ClOrdID={} TaskID={} WalletID={} "
        "MessageID={} VelmarID={} HedgeID={} CrossID={} Status={} Found=True",
        nBrokerID, strAccountID, strSubAccountID, strClOrdID, nTaskID, nWalletID, nMessageID, nVelmarID, nHedgeID,
        strCrossID, ToString(Status));
  }

  // The types of the ids are taken from the record with decltype, so a change of width there is
  // followed here without a narrowing copy. The texts and the status are named outright.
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

}  // namespace

// A report that joins the list as a new entry writes no line here; only one that took the place of
// a waiting report does. This differs from SafeAddOrderResult, which logs both cases and tells
// them apart by Found.
void TRoteamentoManager::SafeAddFullOrder(KrovanOrderRec&& order) {
  std::optional<TFullOrderLine> line;
  // Must stay ahead of the move in the next statement, because the line reads the order's strings.
  // When the optional log is off nothing is copied, and the test of line further down skips the
  // writing.
  if (AppendLogRotOptional.Enabled()) line.emplace(order);
  const auto added = m_PendingOrderSignals.AddFullOrder(std::move(order));
  // Replaced and bWasEmpty are tested in this order so that a replacement never posts: the report
  // it took over from was still waiting, with its wake-up already asked for.
  if (added.Replaced) {
    if (line) line->Write();
  } else if (added.bWasEmpty) {
    WakeForOrderSignals(GetHandle(), WM_KROVAN_ORDER_RETURN);
  }
}

void TRoteamentoManager::SafeAddOrderHistory(KrovanOrderHistoryListRec&& history) {
  // Logged before the history is handed over, since the sizes of its three lists are read here and
  // the lists go with the move below.
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddOrderHistory : BrokerID={} Conta={} OrderTodayCount={} OrderHistoryCount={} "
      "OrderReplayCount={} Type={}",
      history.nBrokerID, history.strAccountID, history.lstOrderToday.size(), history.lstOrderHistory.size(),
      history.lstOrderReplay.size(), ToString(history.ResultType));
  // The answer of the list decides whether a message is needed. It is posted at once and not held
  // back to the end of the received block, as the wake-ups for results and reports are.
  if (m_PendingOrderSignals.AddOrderHistory(std::move(history))) {
    SafePostMessage(GetHandle(), WM_KROVAN_HISTORY_RETURN);
  }
}

void TRoteamentoManager::SafeAddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddOrderChecksum : BrokerID={} AccountID={} Checksum={} SubAccountID={} OrderCount={}",
      checksum.nBrokerID, checksum.strAccount, checksum.nChecksum, checksum.strSubAccount, checksum.nOrderCount);
  // WM_KROVAN_HISTORY_CHECKSUM leads to ProcessOrderFull, like the other order messages. The id
  // therefore tells what caused the wake-up, not what the handler will find in the list.
  if (m_PendingOrderSignals.AddOrderChecksum(std::move(checksum))) {
    SafePostMessage(GetHandle(), WM_KROVAN_HISTORY_CHECKSUM);
  }
}

// A wallet definition goes into the same list as the orders and borrows their message, so it keeps
// its place among them. Example: a definition that arrives just ahead of an order is in the list
// ahead of it. A separate queue would lose that.
void TRoteamentoManager::SafeAddWalletDefinition(TNewWallet&& wallet) {
  if (m_PendingOrderSignals.AddWalletDefinition(std::move(wallet))) {
    WakeForOrderSignals(GetHandle(), WM_KROVAN_ORDER_RETURN);
  }
}

// OCO strategies.

void TRoteamentoManager::SafeAddActiveStrategies(ActiveStrategiesRec&& strategies, TKrovanResultType resultType) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddActiveStrategies : BrokerID={} Conta={} Result={} MessageID={} Count={}",
      strategies.nBrokerID, strategies.strAccountID, ToString(resultType), strategies.nMessageID,
      strategies.lstActiveStrategies.size());
  // The result type is not part of the strategies record, so it travels beside it in the cell.
  m_HandOver.m_lstAddActiveStrat.Add({std::move(strategies), resultType});
}

void TRoteamentoManager::SafeAddFullStrategy(StrategyResultRec&& result) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddFullStrategy : BrokerID={} Conta={} SubConta={} ClOrdID={} MessageID={} StrategyID={} "
      "Status={}",
      result.nBrokerID, result.strAccountID, result.strSubAccountID, result.strClOrdID, result.nMessageID,
      result.nStrategyID, ToString(result.srStatus));
  // Strategy results skip the order list: each is the payload of its own message, so there is no
  // emptiness test and no merging. The move comes last because the log line above reads the
  // record.
  SafePostMessage(GetHandle(), WM_OCO_STRATEGY_RESULT, std::move(result));
}

void TRoteamentoManager::SafeAddStrategyOrder(StrategyOrderRec&& order) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddStrategyOrder : BrokerID={} Conta={} SubConta={} nMessageID={} StrategyID={} "
      "ClOrdID={} VelmarID={}",
      order.nBrokerID, order.strAccountID, order.strSubAccountID, order.nMessageID, order.nStrategyID, order.strClOrdID,
      order.nVelmarID);
  SafePostMessage(GetHandle(), WM_OCO_STRATEGY_ORDER_UPDATE, std::move(order));
}

void TRoteamentoManager::SafeAddOCOStrategyModification(StrategyReturnRec&& change) {
  m_HandOver.m_lstOCOStrategy.Add(std::move(change));
}

// Positions and performance.

void TRoteamentoManager::SafeAddPositionFull(KrovanOrderHistoryListRec&& positions, TKrovanResultType resultType) {
  // The answer that ends the whole position load is worth a line in the main log.
  const TLogCategory& log =
      resultType == TKrovanResultType::hrtPositionEndAll ? AppendLogRoteamento : AppendLogRotOptional;
  log("TRoteamentoManager.SafeAddPositionFull: BrokerID={} AccountID={} SubAccountID={} CountOpen={} CountDaily={} "
      "MessageID={} Result={}",
      positions.nBrokerID, positions.strAccountID, positions.strSubAccountID, positions.lstOpen.size(),
      positions.lstDaily.size(), positions.nMessageID, ToString(resultType));
  // The result type goes along in the signal, so the receiver can tell the answer that ends the
  // load from the ones before it.
  m_HandOver.m_mhSignal.Send(TPositionFullSignal{std::move(positions), resultType});
}

void TRoteamentoManager::SafeAddAccountPositionList(KrovanAccountPositionReturnRec&& custody) {
  AppendLogRotOptional("TRoteamentoManager.SafeAddAccountPositionList : BrokerID={} Conta={}", custody.nBrokerID,
                       custody.strAccountID);
  m_HandOver.m_lstAccountPositionList.Add(std::move(custody));
}

void TRoteamentoManager::SafeAddOpenPosition(AccountOpenPositionRec&& position) {
  m_HandOver.m_mhOpenPosition.Send(std::move(position));
}

void TRoteamentoManager::SafeAddDailyPosition(AccountTotalPositionRec&& position) {
  AppendLogRotOptional(
      "TRoteamentoManager.SafeAddDailyPosition : BrokerID={} Conta={} SubConta={} Ticker={} BuyQtd={} SellQtd={}",
      position.nBrokerID, position.strAccountID, position.strSubAccountID, position.AssetID.ToString(),
      position.nConsolBuyQtd, position.nConsolSellQtd);
  m_HandOver.m_mhDailyPosition.Send(std::move(position));
}

void TRoteamentoManager::SafeAddPerformanceHistoryResult(KrovanReportPerformance&& report) {
  // History and update reports share one channel and one record type. The tag in front is the only
  // difference, so it has to match the method that sends it.
  m_HandOver.m_mhPerformanceReport.Send({TPerformanceReportType::prtHistory, std::move(report)});
}

void TRoteamentoManager::SafeAddPerformanceUpdateResult(KrovanReportPerformance&& report) {
  m_HandOver.m_mhPerformanceReport.Send({TPerformanceReportType::prtUpdate, std::move(report)});
}

// Simulator accounts.

void TRoteamentoManager::SafeAddSimRiskUpdateResponse(TKrovanSimRiskUpdateRec&& update) {
  // The three simulator answers are payloads of their own messages. Their ids are not in
  // c_arHandlers, so FindHandler finds no entry for them in its first step and asks the further
  // lookups.
  SafePostMessage(GetHandle(), WM_KROVAN_RISK_SIM_UPDATE_RETURN, std::move(update));
}

void TRoteamentoManager::SafeAddSimAssetRuleResponse(TKrovanSimAssetRuleResponse&& response) {
  SafePostMessage(GetHandle(), WM_KROVAN_ASSET_RULE_UPDATE_RETURN, std::move(response));
}

void TRoteamentoManager::SafeAddSimAssetGroupsResponse(TKrovanSimAssetGroupsResponse&& response) {
  SafePostMessage(GetHandle(), WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN, std::move(response));
}

// Passed on to the algorithm and wallet managers, which queue them for their own windows. Until the algorithm manager
// exists, what it would take is released here.

void TRoteamentoManager::AlgoritmosManagerSafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& history) {
  if (TAlgoritmosManager* manager = m_AlgoritmosManager.get()) manager->SafeAddDumbarTaskReturn(std::move(history));
}

void TRoteamentoManager::AlgoritmosManagerSafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& history) {
  if (TAlgoritmosManager* manager = m_AlgoritmosManager.get()) manager->SafeAddDumbarCareReturn(std::move(history));
}

void TRoteamentoManager::WalletManagerSafeAddWalletOpenPosition(AccountOpenPositionRec&& position) {
  // The constructor creates the wallet manager, unlike the algorithm manager, and the destructor
  // releases it ahead of the brokers. While the pointer is null the record is dropped without a
  // log line. The same holds for the wallet methods that follow.
  if (m_WalletManager) m_WalletManager->SafeAddWalletOpenPosition(std::move(position));
}

void TRoteamentoManager::WalletManagerSafeAddWalletDailyPosition(AccountTotalPositionRec&& position) {
  if (m_WalletManager) m_WalletManager->SafeAddWalletDailyPosition(std::move(position));
}

void TRoteamentoManager::WalletManagerSafeAddWalletPositionFull(WalletHistoryListRec&& positions) {
  if (m_WalletManager) m_WalletManager->SafeAddWalletPositionFull(std::move(positions));
}

void TRoteamentoManager::WalletManagerSafeAddWalletHistoryFull(WalletHistoryListRec&& history) {
  if (m_WalletManager) m_WalletManager->SafeAddWalletHistoryFull(std::move(history));
}

void TRoteamentoManager::WalletManagerSafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& history) {
  if (m_WalletManager) m_WalletManager->SafeAddWalletStrategyHistoryFull(std::move(history));
}

void TRoteamentoManager::WalletManagerSafeAddWalletStrategySingle(WalletStrategyRec&& strategy) {
  if (m_WalletManager) m_WalletManager->SafeAddWalletStrategySingle(std::move(strategy));
}

void TRoteamentoManager::WalletManagerSafeAddWalletStrategyFull(WalletStrategyListRec&& strategies) {
  if (m_WalletManager) m_WalletManager->SafeAddWalletStrategyFull(std::move(strategies));
}

void TRoteamentoManager::WalletManagerSafeAddRealTimeData(RealTimePacket&& packet) {
  if (m_WalletManager) m_WalletManager->SafeAddRealTimeData(std::move(packet));
}

// The wallet connection ended: the wallet manager drops the positions still queued. On the Krovan client thread.
void TRoteamentoManager::WalletDisconnect() {
  if (m_WalletManager) m_WalletManager->OnDisconnectProxy();
}

// The window procedure.

TRoteamentoManager::TMessageHandler TRoteamentoManager::FindHandler(TMessageID id) {
  struct TEntry {
    TMessageID nID;
    TMessageHandler Handler;
  };
  // Each message that the window serves, with its handler.
  static constexpr TEntry c_arHandlers[] = {
      {WM_KROVAN_ALIVE, &TRoteamentoManager::ProcessAlive},
      {WM_KROVAN_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerState},
      {WM_OCO_STRATEGY_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerStrategyState},
      {WM_DUMBAR_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerAlgoState},
      {WM_BACKOFFICE_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerBackofficeState},
      {WM_WALLET_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerWalletState},
      {WM_COPY_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerCopyState},
      {WM_SARVELL_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerSarvellState},
      {WM_SCREENER_CONNECTION_STATE, &TRoteamentoManager::ProcessBrokerScreenerState},
      {WM_KROVAN_AUTH_RESULT, &TRoteamentoManager::ProcessAuthResult},
      {WM_KROVAN_BROKER_DESC, &TRoteamentoManager::ProcessBrokerDescription},
      {WM_KROVAN_ACCOUNT_LIST, &TRoteamentoManager::ProcessAccountList},
      {WM_ROT_ACCOUNT_LIST, &TRoteamentoManager::ProcessAccounts},
      {WM_ROT_REMOVE_INVALID_ACCOUNTS, &TRoteamentoManager::RemoveInvalidAccounts},
      {WM_KROVAN_ROTEAMENTO_SIGNAL, &TRoteamentoManager::ProcessRoteamentoSignal},
      {WM_KROVAN_OPEN_POSITION_RETURN, &TRoteamentoManager::ProcessAccountOpenPosition},
      {WM_KROVAN_DAILY_POSITION_RETURN, &TRoteamentoManager::ProcessAccountDailyPosition},
      {WM_ADD_FULL_POSITION, &TRoteamentoManager::HandleUpdateProcessFullPosition},
      {WM_KROVAN_ACCOUNT_POSITION_LIST, &TRoteamentoManager::ProcessAccountPositionList},
      {WM_KROVAN_RISK_INFO, &TRoteamentoManager::ProcessVelmarRiskInnerInfo},
      {WM_KROVAN_RISK_SUMMARY, &TRoteamentoManager::ProcessVelmarRiskInnerSummary},
      // Order results, drained from one ordered list.
      {WM_KROVAN_HISTORY_CHECKSUM, &TRoteamentoManager::ProcessOrderFull},
      {WM_KROVAN_HISTORY_RETURN, &TRoteamentoManager::ProcessOrderFull},
      {WM_KROVAN_MSG_RETURN, &TRoteamentoManager::ProcessOrderFull},
      {WM_KROVAN_OCO_RETURN, &TRoteamentoManager::ProcessOrderFull},
      {WM_KROVAN_ORDER_RETURN, &TRoteamentoManager::ProcessOrderFull},
      // OCO strategies.
      {WM_OCO_STRATEGY_RESULT, &TRoteamentoManager::ProcessOCOStrategyResult},
      {WM_OCO_STRATEGY_PROCESS_ACTIVE, &TRoteamentoManager::ProcessOCOStrategyActive},
      {WM_OCO_STRATEGY_ORDER_UPDATE, &TRoteamentoManager::ProcessOCOStrategyUpdate},
      {WM_OCO_STRATEGY_POSITION_RETURN, &TRoteamentoManager::ProcessOCOStrategyPosition},
      {WM_OCO_STRATEGY_CHANGE_RETURN, &TRoteamentoManager::ProcessOCOStrategyModification},
      // Results parked until their account exists.
      {WM_PENDING_FINANCIAL_BALANCE, &TRoteamentoManager::ProcessPendingFinancialBalance},
      {WM_PENDING_POSITION_HISTORY, &TRoteamentoManager::ProcessPendingPositionHistory},
      {WM_PENDING_TESOURO, &TRoteamentoManager::ProcessPendingTesouro},
      {WM_PENDING_POSITION_LIST, &TRoteamentoManager::ProcessPendingPositionList},
      // The routing password, and the server's confirmation questions.
      {WM_KROVAN_PASSWORD_CHANGE_RETURN, &TRoteamentoManager::ProcessChangePasswordResult},
      {WM_KROVAN_RESULT_RESET_PASSWORD, &TRoteamentoManager::ProcessResetPasswordResult},
      {WM_KROVAN_ORDER_CONFIRMATION, &TRoteamentoManager::ProcessOrderConfirmation},
      {WM_BACKOFFICE_RLP_CONFIRMATION, &TRoteamentoManager::ProcessRLPConfirmation},
      {WM_VELMAR_LOADED_FORM, &TRoteamentoManager::ProcessLoadedForm},
  };
  // A linear search in which the first entry wins. Several ids may share a handler, as the five
  // order messages do, but a second entry for the same id would never be reached.
  const auto found = std::ranges::find(c_arHandlers, id, &TEntry::nID);
  if (found != std::end(c_arHandlers)) return found->Handler;
  // The lookups run in a fixed order and stop at the first hit. Example: WM_REFRESH_ORDER_STATUS
  // is not in the table above, so FindNoticeHandler supplies ProcessRefreshOrderStatus. An id
  // added to this table would hide an entry for it in any later one.
  if (const TMessageHandler notice = FindNoticeHandler(id)) return notice;
  if (const TMessageHandler subAccount = FindSubAccountHandler(id)) return subAccount;
  // The last lookup, so its null is the answer of the whole search. ProcessMessage then calls no
  // handler.
  return FindBackOfficeHandler(id);
}

void TRoteamentoManager::ProcessMessage(TMessage& Message) {
  // Reset for each message, so that the report at the end does not count confirmation time left
  // over from an earlier one.
  m_nTimeInConfirmOrder = 0;
  const std::int64_t nStart = GetNanoTickCount();
  if (const TMessageHandler handler = FindHandler(Message.ID())) {
    // A handler that throws must not break the message loop. The exception becomes a silent report
    // that names the message, and the time is still measured and reported below. Changes the
    // handler made before throwing stay as they are.
    Guarded([&] { (this->*handler)(Message); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(this,
                                                fmt::format("TRoteamentoManager.ProcessMessage : Message={} ERROR={}",
                                                            GetWindowMessageName(Message.ID()), error));
            });
  }
  // Example: a handler that runs for 20 ms is over the limit for an ordinary message, which is 1
  // ms, but well under the 50 ms allowed to WM_ROT_UPDATE_FINANCIAL.
  const std::int64_t nThreshold = Message.ID() == WM_ROT_UPDATE_FINANCIAL ? c_nSlowFinancialUpdate : c_nSlowMessage;
  ReportRoutingMessageTime(Message.ID(), GetNanoTickCount() - nStart, m_nTimeInConfirmOrder, nThreshold);
}

}  // namespace velmar
