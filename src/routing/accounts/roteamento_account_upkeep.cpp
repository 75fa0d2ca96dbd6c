// The upkeep of an account: its open-order questions that the base walk does not answer, its cancel-then-zero state,
// the start of a trading day, the removal of an asset, its OCO strategy copies, and the records that the server sends
// about it (margins, zeroing monitors, challenges, treasury, statements).
#include <algorithm>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/cripto_coins.h"
#include "model/market/exchange_manager.h"
#include "model/market/notifications.h"
#include "model/ports/routing_feed.h"
#include "platform/numbers.h"
#include "routing/accounts/open_order_walk.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// The crypto exchanges whose open orders are asked pair by pair rather than by coin.
constexpr std::uint8_t c_arPairExchanges[] = {66, 70};
constexpr TColor c_clAccountNameChanged = 0xFF00000F;
constexpr std::int32_t c_nAccountNameChangedResult = 200;

// Working orders as order validation counts them: a scheduled order is not yet one.
bool IsWorkingStatus(TOrderStatus status) {
  return status != TOrderStatus::bstScheduledOrder && IsOpenOrderStatus(status);
}

bool IsCriptoExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsCripto(nBolsa);
}

bool IsReplayExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(nBolsa);
}

bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.nBolsa == b.nBolsa && a.strTicker == b.strTicker && a.ftFeed == b.ftFeed;
}

}  // namespace

// Open orders.

bool TRoteamentoAccount::HasOpensOrders(const TAssetIdentifier& AssetID, bool bOCO, std::uint8_t Side,
                                        std::int64_t nWalletID) const {
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  const auto& orders = OpenOrderList(*this, AssetID);
  for (auto item = orders.rbegin(); item != orders.rend(); ++item) {
    const TRoteamentoOrder& order = **item;
    if (nWalletID != 0 && order.WalletID() != nWalletID) continue;
    if (order.CloseDate() != 0) return false;
    if (PassesSide(order, Side, false) && (!bOCO || order.IsOCO()) &&
        IsSamePositionAsset(loader, order.AssetID(), AssetID) && IsWorkingStatus(order.Status())) {
      return true;
    }
  }
  return false;
}

bool TRoteamentoAccount::GetHasOpensOrders(const TAssetIdentifier& AssetID) const {
  if (IsCriptoExchange(AssetID.nBolsa) &&
      std::ranges::find(c_arPairExchanges, AssetID.nBolsa) == std::end(c_arPairExchanges)) {
    return GetQtdOpensOrders(AssetID, 200, 0) != 0;
  }
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  bool found = false;
  const bool bWalked = Guarded(
      [&] {
        WalkOpenOrders(OpenOrderList(*this, AssetID), [&](const TRoteamentoOrder& order) {
          if (!found && IsSamePositionAsset(loader, order.AssetID(), AssetID) && IsOpenOrderStatus(order.Status()) &&
              order.LeavesQtd() != 0) {
            found = true;
          }
        });
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this,
            fmt::format("TRoteamentoAccount.GetHasOpensOrders: Exception={} Asset={}", error, AssetID.ToString()));
      });
  return bWalked && found;
}

// Cancel-then-zero.

bool TRoteamentoAccount::HasPendingCancelOrders() const {
  return m_lstWaitingToCancelOrders && !m_lstWaitingToCancelOrders->empty();
}

bool TRoteamentoAccount::HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const {
  if (!m_lstWaitingToCancelOrders) return false;
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  return std::ranges::any_of(*m_lstWaitingToCancelOrders, [&](const TRoteamentoOrder* order) {
    return IsSamePositionAsset(loader, order->AssetID(), AssetID) && (nWalletID == 0 || order->WalletID() == nWalletID);
  });
}

void TRoteamentoAccount::ClearCancelThenZero() {
  m_lstWaitingToCancelOrders.reset();
  m_strPasswordToCancel.clear();
  m_strSubAccoToCancel.clear();
  m_ostOrderSourceToCancel = TOrderOrigin{};
}

void TRoteamentoAccount::ShowBlockedByRiskPopup(TRoteamentoOrder* Order, const std::string& /*strText*/) {
  // A rejected request abandons a cancel-then-zero under way; nothing is shown.
  if (!Order || Order->CloseDate() != 0) return;
  TRoteamentoAccountAsset* asset = CancelThenZeroAsset(Order->AssetID());
  const bool assetWaits =
      asset && asset->ZeroRequest().PendingCancelResponse() && !asset->ZeroRequest().PendingCancelResponse()->empty();
  if (!m_lstWaitingToCancelOrders && !assetWaits) return;
  ClearCancelThenZero();
  if (asset) asset->ZeroRequest().ClearCancelThenZero();
  AppendLogRoteamento("TRoteamentoAccount.AbortCancelThenZero : AbortingCancelThenZero : ClOrdId={}", Order->ClOrdID());
}

// A new trading day.

void TRoteamentoAccount::DateChanged() {
  // Its own answer decides what became of an order still on its way, or, once its connection was lost, the new day's
  // checksum.
  TOrderList awaiting = TakeOrdersAwaitingFirstAnswer();
  FreeTodayOrders();
  m_dctTermsBeforeRebuild.clear();
  m_lstReportedNotCreated.clear();
  const TDateTime today = std::floor(m_Roteamento ? m_Roteamento->Clock().ServerClock() : GetServerDateTime());
  // Yesterday and today are asked again; older days stay known.
  std::erase_if(m_lstDatesRequested, [&](TDateTime day) { return day >= today - 1; });
  ClearRequests();
  m_nChecksum = 0;
  if (m_Position) m_Position->DateChanged();
  ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.DateChanged(); });
  ReinstateOrders(awaiting);
  ReloadTradeHistory("TRoteamentoAccount.DateChanged");
  m_bFullUpdatedPosition = false;
  if (m_Corretora && m_Corretora->ConnectionState() > TBrokerConnectionState::hcsConnecting) {
    RequestOrderHistory(false);
    if (const TRotConfigManager* config = Settings(); config && config->ChartOrders().GraphicTrades())
      RequestTradeHistory();
  }
  TRoteamentoBasicAccount::DateChanged();
}

TRoteamentoAccount::TOrderList TRoteamentoAccount::TakeOrdersAwaitingFirstAnswer() {
  return m_lstOrdersToday.TakeIf([](const TRoteamentoOrder& order) { return order.AwaitsFirstAnswer(); });
}

void TRoteamentoAccount::ReinstateOrders(TOrderList& Orders) {
  while (!Orders.empty()) {
    TOrderList::TItem order = Orders.Take(0);
    UpdatePositions(*order, {});
    m_nChecksum += order->Checksum();
    m_lstOrdersToday.push_back(std::move(order));
  }
}

// Asset removal.

bool TRoteamentoAccount::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  bool removed = false;
  GuardedSilent(this, "TRoteamentoAccount.AssetRemoved : Exception=", [&] {
    if (m_Position) removed = m_Position->AssetRemoved(RemovedAssetID, false);
    removed = m_Performance.AssetRemoved(RemovedAssetID) || removed;
    ForEachSubAccountPosition([&](TRoteamentoAccountPosition& position) {
      removed = position.AssetRemoved(RemovedAssetID, false) || removed;
    });
    if (!IsReplayExchange(RemovedAssetID.nBolsa)) return;
    if (m_lstWaitingToCancelOrders) {
      std::erase_if(*m_lstWaitingToCancelOrders,
                    [&](const TRoteamentoOrder* order) { return SameAsset(order->AssetID(), RemovedAssetID); });
      if (m_lstWaitingToCancelOrders->empty()) m_lstWaitingToCancelOrders.reset();
    }
    for (auto index = static_cast<std::ptrdiff_t>(m_lstOrdersReplay.size()) - 1; index >= 0; --index) {
      TRoteamentoOrder& order = *m_lstOrdersReplay[index];
      if (!SameAsset(order.AssetID(), RemovedAssetID)) continue;
      if (order.IsOCO()) RemoveStrategyOf(order, RemovedAssetID);
      m_lstOrdersReplay.erase(static_cast<std::size_t>(index));
      removed = true;
    }
  });
  return removed;
}

void TRoteamentoAccount::RemoveStrategyOf(const TRoteamentoOrder& Order, const TAssetIdentifier& RemovedAssetID) {
  const OrderStrategyRecord* strategy =
      GetStrategy(Order.SubConta(), Order.ClOrdID(), Order.StrategyID(), Order.MessageID());
  if (!strategy) return;
  AppendLogRoteamento("TRoteamentoAccount.AssetRemoved : AssetID={} BrokerID={} Conta={} SubConta={} StrategyID={}",
                      RemovedAssetID.ToString(), strategy->nBrokerID, strategy->strAccountID, strategy->strSubAccountID,
                      strategy->nStrategyID);
  m_lstOCOStrategies.erase(m_lstOCOStrategies.begin() + (strategy - m_lstOCOStrategies.data()));
}

// OCO strategy copies.

OrderStrategyRecord* TRoteamentoAccount::GetStrategy(const std::string& strSubAccountID, const std::string& strClOrdID,
                                                     std::int64_t nStrategyID, std::int64_t nMessageID) {
  for (auto& strategy : m_lstOCOStrategies) {
    if (strategy.strAccountID != m_strAccountID || strategy.strSubAccountID != strSubAccountID) continue;
    if ((nStrategyID != -1 && strategy.nStrategyID == nStrategyID) ||
        (!strClOrdID.empty() && strategy.StartOrder.strClOrdID == strClOrdID) ||
        (nMessageID != -1 && strategy.StartOrder.nMessageID == nMessageID)) {
      return &strategy;
    }
  }
  return nullptr;
}

// Margin and allocation.

void TRoteamentoAccount::UpdateInfoMargem(const KrovanRiskMargemRec& MargemRisk) {
  if (!m_dctAllocationHistory)
    m_dctAllocationHistory = std::make_unique<std::unordered_map<std::string, KrovanRiskMargemRec>>();
  m_dctAllocationHistory->insert_or_assign(MargemRisk.ToKey(), MargemRisk);
  if (!m_Definitions.AccountRisk()) return;
  RiskAccountDesc& risk = *m_Definitions.AccountRisk();
  risk.tmZeroType = MargemRisk.tmUpdate;
  risk.zltLevel = MargemRisk.zltLevel;
  risk.dThreshold = MargemRisk.dThreshold;
  risk.dAllocThreshold = MargemRisk.dAllocThreshold;
  switch (MargemRisk.tmUpdate) {
    case TTypeMargem::tmZeroPass:
    case TTypeMargem::tmZeroFail: risk.dtZeroLastUpdate = MargemRisk.dtLastUpdate; break;
    case TTypeMargem::tmThreshold:
    case TTypeMargem::tmL1:
    case TTypeMargem::tmL2: risk.dtLastUpdateThreshold = MargemRisk.dtLastUpdate; break;
    default: break;
  }
}

std::vector<KrovanRiskMargemRec> TRoteamentoAccount::GetAllocationHistory() const {
  std::vector<KrovanRiskMargemRec> history;
  if (!m_dctAllocationHistory) return history;
  for (const auto& [key, record] : *m_dctAllocationHistory) history.push_back(record);
  std::ranges::stable_sort(history, [](const KrovanRiskMargemRec& a, const KrovanRiskMargemRec& b) {
    return CompareDateTime(a.dtLastUpdate, b.dtLastUpdate) < 0;
  });
  return history;
}

void TRoteamentoAccount::RequestAllocationHistory(bool a_bForceRequest) {
  if (!a_bForceRequest && m_bRequestedAllocHistory) return;
  if (m_Roteamento) m_Roteamento->SubAccounts().RequestRiskAllocation(m_nCorretoraID, m_strAccountID, true);
  m_bRequestedAllocHistory = true;
}

void TRoteamentoAccount::ClearAllocationHistory() {
  m_bRequestedAllocHistory = false;
  m_dctAllocationHistory.reset();
}

void TRoteamentoAccount::UpdateZeroingMonitor(std::unique_ptr<KrovanRiskZeroingMonitorRec> a_pZeroingRec) {
  if (!a_pZeroingRec) return;
  const auto same = std::ranges::find_if(m_lstZeroingMonitor, [&](const KrovanRiskZeroingMonitorRec& entry) {
    return entry.nBolsa == a_pZeroingRec->nBolsa && entry.strTicker == a_pZeroingRec->strTicker &&
           entry.strSubAccount == a_pZeroingRec->strSubAccount;
  });
  if (same != m_lstZeroingMonitor.end()) {
    *same = std::move(*a_pZeroingRec);
  } else {
    m_lstZeroingMonitor.push_back(std::move(*a_pZeroingRec));
  }
}

// Challenges.

void TRoteamentoAccount::ApplyChallengeUpdate(const KrovanAccountChallengeUpdateRec& a_pUpdate) {
  static_cast<TChallengeProgress&>(m_ChallengeData) = a_pUpdate;
  m_ChallengeData.bSubscribed = true;
  AppendLogRoteamento(
      "TRoteamentoAccount.ApplyChallengeUpdate AccountID={} ChallengeID={} ChallengeName={} Status={} Fase={} "
      "UserChallengeID={} Active={}",
      m_strAccountID, a_pUpdate.nChallengeID, a_pUpdate.strChallengeName, static_cast<int>(a_pUpdate.Status),
      a_pUpdate.nFase, a_pUpdate.nUserChallengeID, BoolToLogText(a_pUpdate.bActive));
}

void TRoteamentoAccount::ApplyAccountChallengeInfo(const KrovanAccountChallengeInfoRec& a_pUpdate) {
  static_cast<TChallengeRisk&>(m_ChallengeInfo) = a_pUpdate;
  m_ChallengeInfo.bSubscribed = true;
  AppendLogRoteamento(
      "TRoteamentoAccount.ApplyAccountChallengeInfo AccountID={} RiskName={} InitialBalance={} Balance={} "
      "TodayResult={} TotalResult={} ProfileID={} IsBlocked={} BlockedMessage={}",
      m_strAccountID, a_pUpdate.strRiskName, a_pUpdate.dInitialBalance, a_pUpdate.dBalance, a_pUpdate.dTodayResult,
      a_pUpdate.dTotalResult, a_pUpdate.nProfileID, BoolToLogText(a_pUpdate.bIsBlocked), a_pUpdate.strBlockedMessage);
}

// Treasury bonds.

void TRoteamentoAccount::UpdateTesouroTitles(std::vector<TesouroUserTitleRec>* a_lstTitles) {
  m_lstTesouroTitles.clear();
  if (a_lstTitles) m_lstTesouroTitles = std::move(*a_lstTitles);
}

void TRoteamentoAccount::UpdateTesouroUserOrders(std::vector<TesouroUserOrderRec>* lstOrders) {
  m_lstTesouroOrders.clear();
  if (!lstOrders) return;
  std::ranges::move(*lstOrders, std::back_inserter(m_lstTesouroOrders));
  lstOrders->clear();
}

// The performance report.

void TRoteamentoAccount::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  m_Performance.SubscribeResultReportPerformance(History, false);
  if (m_dctSubAccounts) {
    for (const auto& sub : m_dctSubAccounts->Values())
      sub->Performance().SubscribeResultReportPerformance(History, true);
  }
  if (History.lstOperation.empty()) {
    AppendLogRoteamento(
        "TRoteamentoAccount.HistoryResultReportPerformance : BrokerID={} AccountID={} SubAccountID={} MessageID={} "
        "lstOperation=NIL",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, History.nMessageID);
    return;
  }
  const TRotConfigManager* settings = Settings();
  const bool bGraphicTrades = settings && settings->ChartOrders().GraphicTrades();
  // An operation that cannot be taken is reported and dropped; the others of the answer are still taken.
  const auto take = [this](TRoteamentoBasicAccount& owner, OperationPerformance& operation) {
    const std::uint64_t nOperationID = operation.nOperationID;
    return Guarded([&] { owner.Performance().UpdateReportPerformance(std::move(operation)); },
                   [&](const std::string& error) {
                     TExceptionObject::SilentException(
                         this, fmt::format("TRoteamentoAccount.HistoryResultReportPerformance : AccountID={} "
                                           "OperationID={} Error={}",
                                           AccountID(), nOperationID, error));
                   });
  };
  for (OperationPerformance& operation : History.lstOperation) {
    const TDateTime dtCloseVis = operation.dtCloseVis;
    if (operation.strSubAccID.empty()) {
      if (!take(*this, operation)) continue;
    } else if (TRoteamentoSubAccount* sub = GetSubAccountByID(operation.strSubAccID)) {
      if (!take(*sub, operation)) continue;
    } else {
      std::vector<OperationPerformance>& waiting = m_dctSubAccOpPerformance[operation.strSubAccID];
      waiting.push_back(std::move(operation));
      AppendLogRotOptional(
          "TRoteamentoAccount.HistoryResultReportPerformance : Não atualizou o Report - BasicAcc=NIL "
          "OperationSubAccountID={} OperationsCount={}",
          waiting.back().strSubAccID, waiting.size());
    }
    if (!bGraphicTrades) m_dtLastClosing = dtCloseVis;
  }
  History.lstOperation.clear();
}

// Leverage.

TLeverageInfo TRoteamentoAccount::GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  TLeverageInfo result = TRoteamentoBasicAccount::GetLeverage(AssetID, nHedgeID);
  if (AssetID.nBolsa != '$' || !m_Position) return result;
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  const TAsset* descriptor =
      loader ? loader->GetAsset(AssetID, {.strFromClass = "TRoteamentoAccount.GetLeverage"}) : nullptr;
  const TRoteamentoAccountAsset* position = m_Position->GetPositionAsset(AssetID, nHedgeID);
  const std::int64_t open = position ? position->GetQtdOpenPosition(TPositionType::ptUndefined) : 0;
  if (open == 0) {
    if (descriptor) result.dLeverage = descriptor->MaxLeverage();
    return result;
  }
  if (!descriptor) return result;
  // The leverage in use is how many times the position exceeds what is held of its base asset.
  const TAssetIdentifier baseID{descriptor->BaseAsset(), AssetID.nBolsa, AssetID.ftFeed};
  const TRoteamentoAccountAsset* base = m_Position->GetPositionAsset(baseID, nHedgeID);
  const std::int64_t held = base ? base->GetQtdOpenPosition(TPositionType::ptUndefined) : 0;
  if (held != 0) {
    result.dLeverage = static_cast<double>(std::max<std::int64_t>(1, Round(static_cast<double>(open) / held)));
  }
  return result;
}

// Statements.

std::int32_t TRoteamentoAccount::RequestTarnisExtratoInfo(TDateTime dtStartDate, TDateTime dtFinalDate,
                                                          std::int32_t nRequestID) {
  KrovanExtratoRequest request;
  request.strAccount = m_strAccountID;
  request.dtStartDate = std::floor(dtStartDate);
  // To the last whole second of the day.
  request.dtFinalDate = std::floor(dtFinalDate) + (1380.0 * 60 + 3540 + 59) / SecsPerDay;
  request.nBrokerID = m_nCorretoraID;
  request.nRequestID = nRequestID == -1 ? static_cast<std::int32_t>(NewMessageID()) : nRequestID;
  const bool disconnected = !m_Corretora || m_Corretora->ConnectionState() < TBrokerConnectionState::hcsConnected;
  const std::string head = fmt::format(
      "TRoteamentoAccount.RequestTarnisExtratoInfo : CorretoraID{} AccountID={} "
      "Start={} End={} RequestID={}",
      m_nCorretoraID, m_strAccountID, DateTimeToStr(request.dtStartDate), DateTimeToStr(request.dtFinalDate),
      request.nRequestID);
  const std::int32_t id = request.nRequestID;
  if (m_bWaitingExtrato || disconnected) {
    if (!m_lstPendingExtratoRequest) m_lstPendingExtratoRequest = std::make_unique<std::vector<KrovanExtratoRequest>>();
    m_lstPendingExtratoRequest->push_back(std::move(request));
    AppendLogRoteamento("{} Count={}", head, m_lstPendingExtratoRequest->size());
  } else {
    m_bWaitingExtrato = true;
    if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendTarnisExtratoRequest(std::move(request));
    AppendLogRoteamento(head);
  }
  return id;
}

void TRoteamentoAccount::RequestPendingExtrato() {
  if (!m_lstPendingExtratoRequest || m_lstPendingExtratoRequest->empty()) return;
  const KrovanExtratoRequest first = m_lstPendingExtratoRequest->front();
  m_lstPendingExtratoRequest->erase(m_lstPendingExtratoRequest->begin());
  RequestTarnisExtratoInfo(first.dtStartDate, first.dtFinalDate, first.nRequestID);
}

void TRoteamentoAccount::UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) {
  TRoteamentoBasicAccount::UpdateTarnisExtrato(lstTarnisExtrato);
  m_bWaitingExtrato = false;
  RequestPendingExtrato();
}

// The account-name-changed notice.

void TRoteamentoAccount::NotifyAccountNameChanged(const AccountDesc& Account) const {
  GenericPopUp popUp;
  popUp.strTitle = Translate("RoteamentoAccountU", "AccountNameChanged");
  popUp.clColor = c_clAccountNameChanged;
  popUp.ntNotification = TNotificationType::ntInfo;
  popUp.strMessage = m_strAccountID + " - " + Account.strTitular;
  SafePostMessage(MainWindowHandle, WM_NEW_POPUP, std::move(popUp));
  SafePostMessage(g_ApiResultsWindowHandle, WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN, c_nAccountNameChangedResult);
}

TRoteamentoAccount* GetRoteamentoAccountByDesc(const TRoteamentoManager* Routing, const TAccountDescription& Desc) {
  TCorretora* broker = GetCorretoraOfAccount(Routing, Desc);
  return broker ? broker->GetAccountByID(Desc.strAccountID, false, "GetRoteamentoAccountByDesc") : nullptr;
}

}  // namespace velmar
