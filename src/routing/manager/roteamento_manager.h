// The one routing manager: it owns the user's brokers and through them their accounts and orders, takes over on the
// connector thread what the Krovan client thread hands it, keeps the routing server's clock and answers the lower
// layers' routing questions. Lives on the connector thread under the engine lock; the start-up sequencer creates and
// frees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/globals.h"
#include "core/list_map.h"
#include "core/mailboxes.h"
#include "core/time_markers.h"
#include "core/timer.h"
#include "model/market/asset_identifier.h"
#include "model/ports/roteamento_manager.h"
#include "model/ports/routing_services.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/account_records.h"
#include "model/routing/order_records.h"
#include "model/routing/order_requests.h"
#include "model/routing/position_enums.h"
#include "model/routing/strategy_records.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_group_account.h"
#include "routing/brokers/special_order_manager.h"
#include "routing/common/routing_hand_over.h"
#include "routing/manager/backoffice/tesouro_manager.h"
#include "routing/manager/pending_order_signals.h"
#include "routing/manager/routing_account_groups.h"
#include "routing/manager/routing_account_services.h"
#include "routing/manager/routing_back_office.h"
#include "routing/manager/routing_basket_services.h"
#include "routing/manager/routing_broker_states.h"
#include "routing/manager/routing_brokers.h"
#include "routing/manager/routing_clock.h"
#include "routing/manager/routing_confirmations.h"
#include "routing/manager/routing_disconnect.h"
#include "routing/manager/routing_financial_updates.h"
#include "routing/manager/routing_history_results.h"
#include "routing/manager/routing_intake.h"
#include "routing/manager/routing_mocked_accounts.h"
#include "routing/manager/routing_notices.h"
#include "routing/manager/routing_oco_strategies.h"
#include "routing/manager/routing_order_entry.h"
#include "routing/manager/routing_order_results.h"
#include "routing/manager/routing_parked_replay.h"
#include "routing/manager/routing_parked_results.h"
#include "routing/manager/routing_password.h"
#include "routing/manager/routing_performance_results.h"
#include "routing/manager/routing_position_actions.h"
#include "routing/manager/routing_position_intake.h"
#include "routing/manager/routing_position_services.h"
#include "routing/manager/routing_position_walks.h"
#include "routing/manager/routing_queries.h"
#include "routing/manager/routing_real_time.h"
#include "routing/manager/routing_server_clock.h"
#include "routing/manager/routing_settings_services.h"
#include "routing/manager/routing_simulation_mode.h"
#include "routing/manager/routing_sub_accounts.h"
#include "routing/manager/routing_subscribers.h"
#include "routing/manager/routing_utils.h"

namespace velmar {

class TBaseDataLoader;
class TCorretora;
class TRoteamentoAccount;
class TRoteamentoAlarm;
class TRoteamentoBasicAccount;
class TRoteamentoAccountAsset;
class TRoteamentoBasicAsset;
class TRoteamentoOrder;
class TRotConfigManager;

class TOrderBasketManager;
class TAlgoritmosManager;
class TWalletManager;

class TRoteamentoManager final : public IAssetRemovalNotifiable {
 public:
  // Settings: the user's routing settings, which outlive the manager; null when the start-up could not make them.
  // DataLoader: where the start-up publishes the data loader, which comes and goes on its own; it outlives the manager.
  TRoteamentoManager(TRotConfigManager* Settings, const std::atomic<TBaseDataLoader*>& DataLoader);
  ~TRoteamentoManager();
  TRoteamentoManager(const TRoteamentoManager&) = delete;
  TRoteamentoManager& operator=(const TRoteamentoManager&) = delete;
  // Loads the brokers file and starts what the constructor leaves stopped.
  void AfterCreate();
  bool HasDoneAfterCreate() const { return m_bHasDoneAfterCreate; }
  // The routing settings that the manager's brokers, accounts and positions read; may be null.
  TRotConfigManager* Settings() const { return m_Settings; }
  // The data loader that the manager's brokers, accounts and positions take their assets from; null while there is
  // none.
  TBaseDataLoader* DataLoader() const { return m_DataLoader.load(); }

  // The user's brokers, their registration and the brokers file.
  TRoutingBrokers& Brokers() { return m_Brokers; }
  const TRoutingBrokers& Brokers() const { return m_Brokers; }

  // Broker states and account lists.
  // What the routing server says of its brokers' services, logins and descriptions, and the account lists.
  TRoutingBrokerStates& BrokerStates() { return m_BrokerStates; }
  const TRoutingBrokerStates& BrokerStates() const { return m_BrokerStates; }

  // Order entry: new orders, changes and cancels.
  TRoutingOrderEntry& OrderEntry() { return m_OrderEntry; }
  // Any broker's order; null for an empty client order id with VelmarID -1. The order belongs to its account.
  TRoteamentoOrder* GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID) const;
  bool GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID, TRoteamentoOrder*& a_Order) const;
  // The server's confirmation and consent questions, and the answers that go back.
  TRoutingConfirmations& Confirmations() { return m_Confirmations; }

  // Position actions: zero, reverse, cancel the orders of an asset or of an account, cancel then zero, and an OCO
  // bracket on an open position, and the assets through which others are priced.
  TRoutingPositionActions& PositionActions() { return m_PositionActions; }
  const TRoutingPositionActions& PositionActions() const { return m_PositionActions; }
  // The exported functions' actions.
  bool ZeroPosition(ZeroOrderRec zorZeroRec, TRoteamentoOrder*& Order) {
    return m_PositionActions.ZeroPosition(std::move(zorZeroRec), Order);
  }
  bool CancelOrders(const TAccountDescription& AccDesc, const std::string& strPassword, const TAssetIdentifier& AssetID,
                    std::int32_t nHedgeID, TOrderOrigin Origin, const IRequestSender* Sender, TOrderSide Side,
                    bool bConfirm) {
    return m_PositionActions.CancelOrders(AccDesc, strPassword, AssetID, nHedgeID, Origin, Sender, Side, bConfirm);
  }
  bool CancelAllOrders(const TAccountDescription& AccDesc, const std::string& strPassword, const IRequestSender* Sender,
                       TOrderOrigin Origin) {
    return m_PositionActions.CancelAllOrders(AccDesc, strPassword, Sender, Origin);
  }

  // OCO strategy results.
  TRoutingOcoStrategies& OcoStrategies() { return m_OcoStrategies; }
  const TRoutingOcoStrategies& OcoStrategies() const { return m_OcoStrategies; }
  // The requests that wait for the server's answer, under their own lock.
  TPendingOrderSignalList& PendingOrderSignals() { return m_PendingOrderSignals; }
  TRoteamentoAlarm* RoteamentoAlarm() const { return m_RoteamentoAlarm.get(); }

  // The accounts of the local broker for developers.
  TRoutingMockedAccounts& MockedAccounts() { return m_MockedAccounts; }

  // Account groups: named sets of accounts kept in the routing settings.
  TRoutingAccountGroups& AccountGroups() { return m_AccountGroups; }
  const TRoutingAccountGroups& AccountGroups() const { return m_AccountGroups; }
  // The user's order baskets, loaded at the first call.
  TOrderBasketManager& GetOrderBasket();
  // Whether the order baskets were loaded; asking does not load them.
  bool HasOrderBasket() const { return m_OrderBasketManager != nullptr; }
  // The wallet manager, made with the routing manager and freed with it; one made here on demand skips AfterCreate.
  // Never null.
  TWalletManager* GetWalletManager();
  // The same without making one: null before the wallet manager is made.
  const TWalletManager* FindWalletManager() const { return m_WalletManager.get(); }
  TWalletManager* FindWalletManager() { return m_WalletManager.get(); }

  // The routing password, held as the digest of its text. Only the digest is ever kept, and it is never logged.
  TRoutingPassword& RoutingPassword() { return m_Password; }
  const TRoutingPassword& RoutingPassword() const { return m_Password; }

  // Order results: the drain of the ordered list that the Krovan client thread fills.
  TRoutingOrderResults& OrderResults() { return m_OrderResults; }
  const TRoutingOrderResults& OrderResults() const { return m_OrderResults; }
  void RefreshProgress();

  // Queries that other parts ask of the manager, on the connector thread.
  TRoutingQueries& Queries() { return m_Queries; }
  const TRoutingQueries& Queries() const { return m_Queries; }
  // The routing server's smaller notices and the chart's requests, the outside back office's wallets and the pause
  // of order entry.
  TRoutingNotices& Notices() { return m_Notices; }

  // Sub-accounts of an account, its risk definitions, margin and zeroing states, and challenge rankings.
  TRoutingSubAccounts& SubAccounts() { return m_SubAccounts; }
  // The back office's answers about accounts that are not orders.
  TRoutingBackOffice& BackOffice() { return m_BackOffice; }
  // History, treasury, challenge and simulator-reset results, results that are only released, and the treasury
  // listeners.
  TRoutingHistoryResults& HistoryResults() { return m_HistoryResults; }
  // The performance report's answers.
  TRoutingPerformanceResults& PerformanceResults() { return m_PerformanceResults; }
  // Results parked until their account exists, and their replay.
  TRoutingParkedResults& ParkedResults() { return m_ParkedResults; }
  TRoutingParkedReplay& ParkedReplay() { return m_ParkedReplay; }

  // Real-time balance and margin, held for an account that did not exist yet, and what simulator brokers say of
  // their accounts' rules.
  TRoutingRealTime& RealTime() { return m_RealTime; }
  const TRoutingRealTime& RealTime() const { return m_RealTime; }

  // Financial results to recompute and brokerage changes of position assets.
  TRoutingFinancialUpdates& FinancialUpdates() { return m_FinancialUpdates; }
  const TRoutingFinancialUpdates& FinancialUpdates() const { return m_FinancialUpdates; }
  // Simulation mode: only test and simulator brokers' accounts take orders.
  TRoutingSimulationMode& Simulation() { return m_SimulationMode; }
  const TRoutingSimulationMode& Simulation() const { return m_SimulationMode; }

  // Listeners. The lists live as long as the manager.
  TRoutingSubscribers& Subscribers() { return m_Subscribers; }

  // The routing server's clock and the trading day.
  TRoutingClock& Clock() { return m_Clock; }
  const TRoutingClock& Clock() const { return m_Clock; }

  // Positions: the walks over every position that a changed setting asks for and the questions about the accounts'
  // orders.
  TRoutingPositionWalks& PositionWalks() { return m_PositionWalks; }
  const TRoutingPositionWalks& PositionWalks() const { return m_PositionWalks; }
  void AssetRemoved(const TAssetIdentifier& AssetID) override;
  // What the accounts and the wallet manager hand to the positions they own, for the manager's life.
  IPositionServices& PositionServices() { return m_PositionServices; }
  // What the routing settings ask of this manager, handed to them while it lives.
  IRotSettingsServices& SettingsServices() { return m_SettingsServices; }
  // What the brokers hand to the accounts they make, for the manager's life.
  IAccountServices& AccountServices() { return m_AccountServices; }
  bool HasPendingOrderSignals() const { return m_PendingOrderSignals.Count() > 0; }

  // The algorithmic-order manager, made on the first request and freed with this manager.
  TAlgoritmosManager& GetAlgoritmosManager();
  void CreateAlgoritmosManager();
  TAlgoritmosManager* AlgoritmosManager() const { return m_AlgoritmosManager.get(); }

  // The special-order templates, for the manager's own life.
  TSpecialOrderManager* SpecialOrderManager() const { return m_SpecialOrderManager.get(); }

  // Hand-over from the Krovan client thread: the intake is the port that the start-up publishes; it queues each
  // record in the hand-over's lists or posts it to the window.
  TRoutingIntake& Intake() { return m_Intake; }
  TRoutingHandOver& HandOver() { return m_HandOver; }
  // The intake of positions from the hand-over, and the accounts that a full load touched.
  TRoutingPositionIntake& PositionIntake() { return m_PositionIntake; }
  // From any thread: the hidden window's handle, which does not change while the manager lives.
  TWindowHandle GetHandle() const { return m_Window.Handle(); }
  // The reset when a logged-in routing connection is lost. On the connector thread.
  TRoutingDisconnect& Disconnection() { return m_Disconnect; }

 private:
  TRotConfigManager* const m_Settings;  // not owned
  const std::atomic<TBaseDataLoader*>& m_DataLoader;

  // The window procedure of the hidden window: every message is timed, and one that no handler knows is ignored.
  using TMessageHandler = void (TRoteamentoManager::*)(TMessage& Message);
  void ProcessMessage(TMessage& Message);
  static TMessageHandler FindHandler(TMessageID id);
  void OnReportTimeoutCheck();

  // The drain of the account descriptions and full positions that the Krovan client thread hands over, in the
  // order of arrival.
  void ProcessRoteamentoSignal(TMessage& Message);

  // Creation and end.
  void OnRefreshProgressTimeout();
  void LogPendingAtDestroy() const;

  // Window and identity. The window comes first: the queues wake it.
  TPublishedWindow m_Window;
  bool m_bHasDoneAfterCreate = false;

  // What the positions ask; it comes before everything that owns a position and goes after it.
  TRoutingPositionServices m_PositionServices{*this, m_DataLoader};
  TRoutingSettingsServices m_SettingsServices{*this};
  // What the accounts ask; it comes before everything that owns an account and goes after it.
  TRoutingAccountServices m_AccountServices{*this};

  // Notifications. The lists come before the concerns that hold them and go after them.
  TRoutingSubscribers m_Subscribers;

  // Hand-over from the Krovan client thread, and results parked until their account exists.
  TPendingOrderSignalList m_PendingOrderSignals;
  TRoutingHandOver m_HandOver;
  TRoutingIntake m_Intake{*this};
  TRoutingOrderResults m_OrderResults{*this, m_Subscribers};
  TRoutingParkedResults m_ParkedResults;
  TRoutingParkedReplay m_ParkedReplay{*this};
  TRoutingPositionIntake m_PositionIntake{*this};

  // The routing password.
  TRoutingPassword m_Password{*this};

  // Order entry and the server's confirmation questions.
  TRoutingOrderEntry m_OrderEntry{*this};
  TRoutingConfirmations m_Confirmations{*this};

  // Brokers.
  TRoutingBrokers m_Brokers{*this};
  std::unique_ptr<TSpecialOrderManager> m_SpecialOrderManager;

  // Broker states and account lists.
  TRoutingBrokerStates m_BrokerStates{*this};

  // Clock and trading day.
  TRoutingClock m_Clock{*this};

  // State shown to listeners.
  TRoutingQueries m_Queries{*this, m_DataLoader};

  // Account groups.
  TRoutingAccountGroups m_AccountGroups{*this};
  TRoutingMockedAccounts m_MockedAccounts{*this};
  // What the baskets ask; it comes before their manager and goes after it.
  TRoutingBasketServices m_BasketServices{*this};
  std::unique_ptr<TOrderBasketManager> m_OrderBasketManager;
  std::unique_ptr<TWalletManager> m_WalletManager;

  std::unique_ptr<TAlgoritmosManager> m_AlgoritmosManager;

  // The order alarm, which the manager owns and subscribes to its own notifications.
  std::unique_ptr<TRoteamentoAlarm> m_RoteamentoAlarm;

  // OCO strategies.
  TRoutingOcoStrategies m_OcoStrategies{*this};

  // Position actions, and the walks over every position.
  TRoutingPositionActions m_PositionActions{*this};
  TRoutingPositionWalks m_PositionWalks{*this};

  // Position assets whose financial result or brokerage changed; their queues wake the window.
  TRoutingFinancialUpdates m_FinancialUpdates{*this};
  TRoutingSimulationMode m_SimulationMode{*this};

  TRoutingSubAccounts m_SubAccounts{*this};
  TRoutingBackOffice m_BackOffice{*this};
  TRoutingHistoryResults m_HistoryResults{*this};
  TRoutingPerformanceResults m_PerformanceResults{*this};
  TRoutingRealTime m_RealTime{*this};

  // Timers.
  TVelmarTimer m_tmrProgressRefresh;
  TVelmarTimer m_tmrProgressRefreshTimeout;
  TVelmarTimer m_tmrReportTimeout;

  TRoutingDisconnect m_Disconnect{*this};

  // Notices and the pause of order entry; last, as its timer was.
  TRoutingNotices m_Notices{*this};
};

// The name of a kind of order result, for the logs of their drain.
std::string PendingSignalKindToString(TPendingOrderSignalType kind);

// The data loader of a manager; null without a manager or while there is none.
inline TBaseDataLoader* DataLoaderOf(const TRoteamentoManager* Routing) {
  return Routing ? Routing->DataLoader() : nullptr;
}

}  // namespace velmar
