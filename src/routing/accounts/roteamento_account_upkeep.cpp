// The upkeep of an account: its cancel-then-zero state,
// the start of a trading day, the removal of an asset, its leverage and the statements that the server answers.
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
#include "model/market/exchange_manager.h"
#include "model/market/notifications.h"
#include "model/ports/routing_feed.h"
#include "platform/numbers.h"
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

constexpr TColor c_clAccountNameChanged = 0xFF00000F;
constexpr std::int32_t c_nAccountNameChangedResult = 200;

bool IsReplayExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(nBolsa);
}

bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.nBolsa == b.nBolsa && a.strTicker == b.strTicker && a.ftFeed == b.ftFeed;
}

}  // namespace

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
  m_History.DayOrdersFreed();
  const TDateTime today = std::floor(m_Roteamento ? m_Roteamento->Clock().ServerClock() : GetServerDateTime());
  // Yesterday and today are asked again; older days stay known.
  m_HistoryRequests.DateChanged(today);
  ClearRequests();
  m_nChecksum = 0;
  if (m_Position) m_Position->DateChanged();
  ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.DateChanged(); });
  ReinstateOrders(awaiting);
  ReloadTradeHistory("TRoteamentoAccount.DateChanged");
  m_Positions.SetFullUpdatedPosition(false);
  if (m_Corretora && m_Corretora->ServiceState().ConnectionState() > TBrokerConnectionState::hcsConnecting) {
    m_HistoryRequests.RequestOrderHistory(false);
    if (const TRotConfigManager* config = BrokerFacts().Settings(); config && config->ChartOrders().GraphicTrades())
      m_History.RequestTradeHistory();
  }
  TRoteamentoBasicAccount::DateChanged();
}

TRoteamentoAccount::TOrderList TRoteamentoAccount::TakeOrdersAwaitingFirstAnswer() {
  return m_lstOrdersToday.TakeIf([](const TRoteamentoOrder& order) { return order.Events().AwaitsFirstAnswer(); });
}

void TRoteamentoAccount::ReinstateOrders(TOrderList& Orders) {
  while (!Orders.empty()) {
    TOrderList::TItem order = Orders.Take(0);
    UpdatePositions(*order, {});
    m_nChecksum += order->Checksums().Checksum();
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
      if (order.OCO().IsOCO()) m_OcoStrategies.RemoveStrategyOf(order, RemovedAssetID);
      m_lstOrdersReplay.erase(static_cast<std::size_t>(index));
      removed = true;
    }
  });
  return removed;
}

// The performance report.

void TRoteamentoAccount::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  m_Performance.SubscribeResultReportPerformance(History, false);
  if (m_SubAccounts.SubAccountItems()) {
    for (const auto& sub : m_SubAccounts.SubAccountItems()->Values())
      sub->Performance().SubscribeResultReportPerformance(History, true);
  }
  if (History.lstOperation.empty()) {
    AppendLogRoteamento(
        "TRoteamentoAccount.HistoryResultReportPerformance : BrokerID={} AccountID={} SubAccountID={} MessageID={} "
        "lstOperation=NIL",
        History.nBrokerID, History.strAccountID, History.strSubAccountID, History.nMessageID);
    return;
  }
  const TRotConfigManager* settings = BrokerFacts().Settings();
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
    } else if (TRoteamentoSubAccount* sub = m_SubAccounts.GetSubAccountByID(operation.strSubAccID)) {
      if (!take(*sub, operation)) continue;
    } else {
      std::vector<OperationPerformance>& waiting = m_SubAccounts.WaitingPerformance()[operation.strSubAccID];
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

void TRoteamentoAccount::UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) {
  TRoteamentoBasicAccount::UpdateTarnisExtrato(lstTarnisExtrato);
  m_Statements.ClearWaitingExtrato();
  m_Statements.RequestPendingExtrato();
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
  return broker ? broker->Accounts().GetAccountByID(Desc.strAccountID, false, "GetRoteamentoAccountByDesc") : nullptr;
}

}  // namespace velmar
