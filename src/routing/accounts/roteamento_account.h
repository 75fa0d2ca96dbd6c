// One account of a broker: on top of what it shares with a sub-account it holds its sub-accounts, its definitions
// from the server (back office, risk, limits), its treasury orders and the orders waiting to be cancelled. Lives on
// the connector thread; the broker owns it, also while its loader threads build it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/list_map.h"
#include "core/sectioned_binary.h"
#include "model/market/asset_types.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/challenge_records.h"
#include "model/routing/history_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "model/routing/treasury_records.h"
#include "platform/clock.h"
#include "routing/accounts/account_brokerage_rules.h"
#include "routing/accounts/account_cancel_then_zero.h"
#include "routing/accounts/account_definitions.h"
#include "routing/accounts/account_files.h"
#include "routing/accounts/account_history.h"
#include "routing/accounts/account_history_requests.h"
#include "routing/accounts/account_oco_strategies.h"
#include "routing/accounts/account_open_orders.h"
#include "routing/accounts/account_order_reports.h"
#include "routing/accounts/account_order_requests.h"
#include "routing/accounts/account_order_services.h"
#include "routing/accounts/account_positions.h"
#include "routing/accounts/account_risk_state.h"
#include "routing/accounts/account_statements.h"
#include "routing/accounts/account_sub_account_plans.h"
#include "routing/accounts/account_sub_accounts.h"
#include "routing/accounts/account_treasury.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/common/order_listener.h"
#include "routing/orders/order_event.h"

namespace velmar {

class IAlgoritmosAccountManager;
class TAsset;
class TRoteamentoAccountAsset;

class TRoteamentoAccount final : public TRoteamentoBasicAccount {
 public:
  using TSubAccountMap = TAccountSubAccounts::TSubAccountMap;

  // Origin names the caller in the creation log line only.
  TRoteamentoAccount(IAccountServices& Services, const std::string& Origin, AccountDesc Definition,
                     IAccountBroker& Broker);
  ~TRoteamentoAccount() override;

  // What the account gives each order that it makes.
  const IOrderServices& OrderServices() const { return m_OrderServices; }

  // Process-wide, also from the broker's loader threads.
  static std::int64_t LiveCount();
  static bool DetailedOrderLogging();

  // The open orders: what they still have to fill, how many work, whether any works for an asset. The slots of the
  // base answer through them.
  TAccountOpenOrders OpenOrders() const { return TAccountOpenOrders(*this); }
  std::int64_t GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                 std::int64_t nWalletID) const override {
    return OpenOrders().GetQtdOpensOrders(AssetID, Side, nWalletID);
  }
  std::int64_t GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                   std::int64_t nWalletID) const override {
    return OpenOrders().GetTotalOpensOrders(AssetID, Side, nWalletID);
  }
  void GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal, std::int64_t& nQtdBuy,
                                std::int64_t& nQtdSell, std::int64_t nWalletID) const override {
    OpenOrders().GetTotalAndQtdOpenOrders(AssetID, nTotal, nQtdBuy, nQtdSell, nWalletID);
  }
  bool HasOpensOrders(const TAssetIdentifier& AssetID, bool bOCO, std::uint8_t Side,
                      std::int64_t nWalletID) const override {
    return OpenOrders().HasOpensOrders(AssetID, bOCO, Side, nWalletID);
  }

  // Reset of a simulator account, or of one of its sub-accounts.
  void ClearAccountReset(const std::string& strSubAccountID);

  // The orders waiting to be cancelled, with the origin, digest and sub-account to cancel them with.
  TAccountCancelThenZero& CancelThenZero() { return m_CancelThenZero; }
  const TAccountCancelThenZero& CancelThenZero() const { return m_CancelThenZero; }

  // The sub-accounts: their store, their file, and what the server lists of them.
  TAccountSubAccounts& SubAccounts() { return m_SubAccounts; }
  const TAccountSubAccounts& SubAccounts() const { return m_SubAccounts; }
  // The plans and groups of the sub-accounts.
  TAccountSubAccountPlans& SubAccountPlans() { return m_SubAccountPlans; }
  const TAccountSubAccountPlans& SubAccountPlans() const { return m_SubAccountPlans; }

  // The keeper of the account's algorithmic tasks and care orders; null until one is given, owned from then on.
  IAlgoritmosAccountManager* GetAlgoritmosAccountManager() const { return m_AlgoritmosAccountManager.get(); }
  void SetAlgoritmosAccountManager(std::unique_ptr<IAlgoritmosAccountManager> Manager);

  // Definitions from the server.
  TAccountDefinitions& Definitions() { return m_Definitions; }
  const TAccountDefinitions& Definitions() const { return m_Definitions; }
  // A message id for a request of this account, remembered by the broker.
  std::int64_t NewMessageID();

  // What the server sends of the account: treasury bonds, the copies of its OCO strategies, the states of its risk
  // control, its statements.
  TAccountTreasury& Treasury() { return m_Treasury; }
  const TAccountTreasury& Treasury() const { return m_Treasury; }
  TAccountOcoStrategies& OcoStrategies() { return m_OcoStrategies; }
  const TAccountOcoStrategies& OcoStrategies() const { return m_OcoStrategies; }
  TAccountRiskState& RiskState() { return m_RiskState; }
  const TAccountRiskState& RiskState() const { return m_RiskState; }
  TAccountStatements& Statements() { return m_Statements; }
  const TAccountStatements& Statements() const { return m_Statements; }

  // The fields under their public names.
  const std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>* DicAuxOrderByAsset() const {
    return m_dctAuxOrderByAsset.get();
  }
  const std::vector<TRoteamentoOrder*>* LstCriptoOrders() const { return m_lstCriptoUpdate.get(); }

  // Brokerage rules: of the account, in the registry, and of its sub-accounts.
  TAccountBrokerageRules& BrokerageRules() { return m_BrokerageRules; }
  const TAccountBrokerageRules& BrokerageRules() const { return m_BrokerageRules; }

  // Order and trade files: today's orders in the account's section of the broker's accounts file, the trades in a
  // file of their own, and whether the account's files may be written.
  TAccountFiles& Files() { return m_Files; }
  const TAccountFiles& Files() const { return m_Files; }

  // Order requests: recorded before the broker sends them, by the view that these forward to. A refused request
  // records nothing, answers null or false and leaves a text for the user.
  TAccountOrderRequests OrderRequests() {
    return {*this, {m_lstOrdersToday, m_lstOrdersReplay, m_nChecksum, m_nChecksumReplay}};
  }
  TRoteamentoOrder* AddOrderMessage(const SendOrderRec& Request, const TNewOrderIDs& IDs, std::string& strMessage,
                                    std::optional<bool>* pAllowsNegativePrice = nullptr, TAsset* pAsset = nullptr) {
    return OrderRequests().AddOrderMessage(Request, IDs, strMessage, pAllowsNegativePrice, pAsset);
  }
  bool AddOrderCancel(const std::string& strClOrdID, std::string& strMessage, std::int64_t nMessageID,
                      TOrderOrigin Origin) {
    return OrderRequests().AddOrderCancel(strClOrdID, strMessage, nMessageID, Origin);
  }
  TRoteamentoOrder* AddOrderChange(const ChangeOrderRec& Request, std::int64_t nMessageID, std::string& strMessage) {
    return OrderRequests().AddOrderChange(Request, nMessageID, strMessage);
  }
  TRoteamentoOrder* AddZeroPositionMessage(const ZeroOrderRec& Request, const TNewOrderIDs& IDs,
                                           std::string& strMessage) {
    return OrderRequests().AddZeroPositionMessage(Request, IDs, strMessage);
  }
  TRoteamentoOrder* AddReversePositionMessage(const ReverseOrderRec& Request, const TNewOrderIDs& IDs,
                                              std::string& strMessage) {
    return OrderRequests().AddReversePositionMessage(Request, IDs, strMessage);
  }
  TRoteamentoOrder* NewOrderOCO(const KrovanNewOrderRec& NewOrder) { return OrderRequests().NewOrderOCO(NewOrder); }

  // Order reports and message results, matched to the orders that the requests recorded, by the view these forward to.
  TAccountOrderReports OrderReports() {
    return {*this, {m_lstOrdersToday, m_lstOrdersReplay, m_nChecksum, m_nChecksumReplay}};
  }
  bool NewMessageResult(const KrovanMessageResultRec& MessageResult, TRoteamentoOrder*& Order) {
    return OrderReports().NewMessageResult(MessageResult, Order);
  }
  TRoteamentoOrder* NewOrderFull(KrovanOrderRec& KrovanOrder, TOrderUpdateType& UpdateType, bool& bChanged) {
    return OrderReports().NewOrderFull(KrovanOrder, UpdateType, bChanged);
  }

  // Order and trade history, and the order and trade checksums.
  TAccountHistory& History() { return m_History; }
  const TAccountHistory& History() const { return m_History; }
  using TOrdersByAsset = std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>;
  bool CreateOrderByAsset();
  std::unique_ptr<TOrdersByAsset> OrdersByAsset();
  void FreeOrdersByAsset();
  void UpdateLastClosing();
  TDateTime LastClosing() const { return m_dtLastClosing; }
  // The last closing that the registry keeps.
  void SetLastClosing(TDateTime Value) { m_dtLastClosing = Value; }

  // The queue of order-history requests and the days whose orders are known.
  TAccountHistoryRequests& HistoryRequests() { return m_HistoryRequests; }
  const TAccountHistoryRequests& HistoryRequests() const { return m_HistoryRequests; }
  void RequestSubAccounts();
  void RequestActiveOCOStrategies();
  // The routing manager's server clock.
  TDateTime AccountServerClock() const;
  void ClearRequests() override;
  void FillRequestStatistics(TAccountRec& Account) const override;

  // A new trading day, an asset removed, the leverage, and the statements and performance report of the server.
  void DateChanged() override;
  bool AssetRemoved(const TAssetIdentifier& RemovedAssetID);
  void UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) override;
  TLeverageInfo GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const override;
  // Operations of a sub-account that is not known yet wait until it is.
  void HistoryResultReportPerformance(KrovanReportPerformance& History) override;

  // What the history does to the day's orders, and to the positions that follow them.
  // Frees the orders, which first leave the list of those waiting to be cancelled.
  void FreeOrderList(TOrderList& List);
  void FreeTodayOrders();
  // A new order that the server has not answered yet outlives whatever frees the day's orders (a new day, a rebuild):
  // freed, it would be neither found when its answer comes nor reported if it was lost on its way. Taken out of
  // today's list first, and put back, counted in the sum and the positions, once the rest is gone.
  TOrderList TakeOrdersAwaitingFirstAnswer();
  void ReinstateOrders(TOrderList& Orders);
  // Positions: the account's, the order's wallet and that of the order's sub-account follow an order, told in that
  // order; the brokerage before the change lets them take the difference.
  void UpdatePositions(TRoteamentoOrder& Order, Currency curOldBrokerage);
  // The one place where those who follow the account's orders hear what an order's event applied: the positions as
  // above, where the event's row says that they follow.
  void OrderApplied(TRoteamentoOrder& Order, const TOrderApplied& Applied, Currency curOldBrokerage) {
    if (Applied.bFiguresFollow) UpdatePositions(Order, curOldBrokerage);
  }
  // Those who follow the account's orders; once the routing manager's wallets are about to be freed, they forget them.
  TOrderListeners& OrderListeners() { return m_OrderListeners; }
  void ReloadTradeHistory(const std::string& strFromClass);

  // Positions and brokerage: of the account, its sub-accounts and its wallets.
  TAccountPositions& Positions() { return m_Positions; }
  const TAccountPositions& Positions() const { return m_Positions; }
  bool PopulateOpenPositionAPI(TOpenPositionRec& a_Position) const override {
    return m_Positions.PopulateOpenPositionAPI(a_Position);
  }
  bool PopulateDailyPositionAPI(TDailyPositionRec& a_Position) const override {
    return m_Positions.PopulateDailyPositionAPI(a_Position);
  }
  // Every position of a sub-account.
  void ForEachSubAccountPosition(const std::function<void(TRoteamentoAccountPosition&)>& visit) const;

 private:
  // Times the whole creation, the base part included.
  TRoteamentoAccount(const TStopwatch& Creation, IAccountServices& Services, const std::string& Origin,
                     AccountDesc Definition, IAccountBroker& Broker);

  // What its orders ask of it; declared first, so that it outlives every order that the account's parts still hold.
  TAccountOrderServices m_OrderServices{*this};

  TAccountBrokerageRules m_BrokerageRules{*this};

  // Sub-accounts.
  TAccountSubAccounts m_SubAccounts{*this};
  // Those told of each event of an order; found once when the account is built.
  TOrderListeners m_OrderListeners;
  TAccountSubAccountPlans m_SubAccountPlans{*this};

  // Definitions.
  TAccountDefinitions m_Definitions{*this};

  TAccountTreasury m_Treasury;
  TAccountOcoStrategies m_OcoStrategies{*this};
  TAccountRiskState m_RiskState{*this};

  std::unique_ptr<IAlgoritmosAccountManager> m_AlgoritmosAccountManager;

  TAccountStatements m_Statements{*this};

  TAccountCancelThenZero m_CancelThenZero{*this};

  // Order restoring.
  TAccountHistoryRequests m_HistoryRequests{*this};
  TAccountHistory m_History{*this,
                            {.nChecksum = m_nChecksum,
                             .nChecksumReplay = m_nChecksumReplay,
                             .bRestoreOrders = m_bRestoreOrders,
                             .bRestoreTrades = m_bRestoreTrades,
                             .lstOrdersHistory = m_lstOrdersHistory}};

  std::unique_ptr<std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>> m_dctAuxOrderByAsset;
  std::unique_ptr<std::vector<TRoteamentoOrder*>> m_lstCriptoUpdate;
  TDateTime m_dtLastClosing = 0;

  TAccountPositions m_Positions{*this};

  TAccountFiles m_Files{*this, {.nChecksum = m_nChecksum}};
};

}  // namespace velmar
