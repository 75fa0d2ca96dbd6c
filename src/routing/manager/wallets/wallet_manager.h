// The one wallet manager: it holds every wallet of the logged-in user, the wallets that the user manages for other
// logins, the copy-service instances, what arrived before its wallet, and the wallet listeners. The routing manager
// creates it with itself and frees it with itself. Everything runs on the connector thread inside the manager's window,
// but for the operations named Safe and OnDisconnectProxy, which the Krovan client thread calls and which touch only
// the queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/mailboxes.h"
#include "core/message_queue.h"
#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/price_currency.h"
#include "model/routing/wallet_enums.h"
#include "model/routing/wallet_records.h"
#include "platform/bytes.h"
#include "platform/date_time.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/wallets/wallet_copy_commands.h"
#include "routing/manager/wallets/wallet_copy_queries.h"
#include "routing/manager/wallets/wallet_favorites.h"
#include "routing/manager/wallets/wallet_file.h"
#include "routing/manager/wallets/wallet_intake.h"
#include "routing/manager/wallets/wallet_lists.h"
#include "routing/manager/wallets/wallet_manager_services.h"
#include "routing/manager/wallets/wallet_orders.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/wallet_listeners.h"
#include "routing/positions/wallet_performance_reports.h"

namespace velmar {

class IPositionServices;
class IRequestSender;
class TCopyTradingManager;
class TRoteamentoAccount;
class TRoteamentoBasicAsset;
class TRoteamentoManager;
class TRoteamentoOrder;
class TRoteamentoWalletAsset;
class TWalletGroup;
class TWalletInstance;
class TWalletPosition;
class TWalletStrategy;
class TWalletStrategyAsset;
struct PositionTradeRec;
class TSectionedBinaryReader;

// The number of the user's own wallets, for the periodic object-count line.
inline constinit std::atomic<std::int64_t> g_nWalletCount{0};

class TWalletManager final : public IRoteamentoNotifiable, public IRotAuthNotifiable, public IAccountWallets {
 public:
  using TWalletMap = IAccountWallets::TWalletMap;
  using TInstanceMap = TWalletCopyQueries::TInstanceMap;

  // Registry, lifecycle and window procedure.
  explicit TWalletManager(TRoteamentoManager& Manager);
  // What the routing manager hands the positions: the wallets' and the strategies'.
  IPositionServices& PositionServices() const;
  // What the manager hands its wallets and strategies.
  IWalletServices& WalletServices() { return m_WalletServices; }
  // Saves, unsubscribes and frees everything.
  ~TWalletManager() override;
  TWalletManager(const TWalletManager&) = delete;
  TWalletManager& operator=(const TWalletManager&) = delete;
  // Once, by the routing manager after both exist: the wallet group, the catalogue, the listener registrations, the
  // multi-account manager and the two files.
  void AfterCreate();

  TWindowHandle Handle() const { return m_WndHandle.Handle(); }
  std::string AccCurrencyStr() const;
  const TWalletMap& Wallets() const override { return m_dctWallets; }
  const TWalletMap& MAMWallets() const { return m_dctMAMWallets; }
  TWalletGroup* WalletGroup() const { return m_ManagerWalletGroup.get(); }
  TBrokerConnectionState SarvellState() const { return m_SarvellServiceState; }
  // The performance reports from the server and their listeners.
  TWalletPerformanceReports& PerformanceReports() { return m_PerformanceReports; }
  // Position.dat, and the favourite strategies with their file.
  TWalletFile& File() { return m_File; }
  TWalletFavorites& Favorites() { return m_Favorites; }
  const TWalletFavorites& Favorites() const { return m_Favorites; }
  // The positions from the server, and the summaries of followed wallets.
  TWalletIntake& Intake() { return m_Intake; }
  // Follows, starts, stops and searches of copies, and the routing-password gate they wait at.
  TWalletCopyCommands& CopyCommands() { return m_CopyCommands; }
  // The accounts' orders and trades as the wallets see them, transfers between wallets and zeroing.
  TWalletOrders& Orders() { return m_Orders; }
  // The wallet lists and single definitions from the server, and what waits for its account or wallet.
  TWalletLists& Lists() { return m_Lists; }
  const TWalletOrders& Orders() const { return m_Orders; }
  const TWalletCopyCommands& CopyCommands() const { return m_CopyCommands; }
  // The catalogue, the copy-service instances, the running copies and the position summaries of followed wallets.
  TWalletCopyQueries& CopyQueries() { return m_CopyQueries; }
  const TWalletCopyQueries& CopyQueries() const { return m_CopyQueries; }
  // Null before AfterCreate and while the manager goes.
  TCopyTradingManager* CopyTradings() const { return m_CopyTradingsManager.get(); }
  std::vector<IWalletNotifiable*>& WalletSubscribers() { return m_lstWalletSubscribers; }

  // The record stays the caller's. The new wallet belongs to the manager; null when it cannot be created.
  TWalletPosition* CreateNewWallet(TNewWallet& Record, bool bFromServer);
  // Both return the wallet stored under the id. The own dictionary replaces an entry of the same id; the other keeps
  // its first entry and frees the one offered.
  TWalletPosition* AddWalletToDictionary(std::unique_ptr<TWalletPosition> Wallet);
  TWalletPosition* AddWalletToMAMDictionary(std::unique_ptr<TWalletPosition> Wallet);
  // The wallet passes to the caller; broker and account are not looked at.
  std::unique_ptr<TWalletPosition> RemoveWalletFromDictionary(std::int32_t nBrokerID, const std::string& strAccount,
                                                              std::int64_t nWalletID);
  std::unique_ptr<TWalletPosition> RemoveWalletFromMAMDictionary(std::int64_t nWalletID);
  // Frees a wallet that is in neither dictionary any more, once nothing else points to it: not the groups, the
  // multi-account structure nor the subscribed position summaries.
  void DisposeWallet(std::unique_ptr<TWalletPosition> Wallet);
  // These lookups return the manager's objects, valid until the wallet goes.
  TWalletPosition* GetWalletByDescription(const TAccountDescription& AccDesc) const override;
  TWalletPosition* GetWalletByID(std::int64_t nWalletID) const;
  TWalletPosition* GetWalletDefault(const TAccountDescription& AccDesc) const;
  TWalletPosition* GetWalletDefault(std::int32_t nBrokerID, const std::string& strAccountID) const;
  TRoteamentoWalletAsset* GetPositionAsset(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) const;
  bool TryGetWallets(std::int32_t nBrokerID, const std::string& strAccountID, const std::string& strSubAccountID,
                     std::vector<TWalletPosition*>& lsWallets) const override;
  // What an account asks of its wallets' orders, handed to them.
  void RestoreTradesByAccID(const std::string& strAccountID) override { m_Orders.RestoreTradesByAccID(strAccountID); }
  void ClearZeroOrdersByAccountID(const std::string& strAccountID, bool bPasswordError) override {
    m_Orders.ClearZeroOrdersByAccountID(strAccountID, bPasswordError);
  }
  void RefreshWalletTradeList(const TAccountDescription& AccDesc, const TPositionTradeList& lstTrades) override {
    m_Orders.RefreshWalletTradeList(AccDesc, lstTrades);
  }
  IOrderListener& OrderListener() override { return m_Orders; }
  std::int32_t GetNewSearchID() { return ++m_nLastSearchID; }
  void AddWalletSubscriber(IWalletNotifiable* Listener);
  void RemoveWalletSubscriber(IWalletNotifiable* Listener);
  // Listeners of the financial results of wallets and strategies; one is kept once.
  void AddFinancialSubscriber(IWalletFinancialNotifiable* Listener);
  void RemoveFinancialSubscriber(IWalletFinancialNotifiable* Listener);
  void UpdateFinancialResult(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                             TFinancialResultChangeType frcType);
  void UpdateStrategyFinancialResult(TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                     TFinancialResultChangeType frcType);
  void WalletChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet, TWalletUpdateType wutType);

  // A removed asset leaves every wallet, which tells its listeners when it held the asset.
  void AssetRemoved(const TAssetIdentifier& RemovedAssetID);

  // Service events.
  void OnConnectionStateChange(TCorretora* Corretora, TBrokerConnectionState State,
                               TBrokerConnectionService Service) override;
  void OnAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) override;
  void OnOrderChange(TCorretora* Corretora, TRoteamentoAccount* Account, TOrderUpdateType UpdateType,
                     TRoteamentoOrder* Order) override;
  void OnOrderListChange(TCorretora* Corretora, TRoteamentoAccount* Account) override;
  void OnOrderEventListChange(TCorretora* Corretora, TRoteamentoAccount* Account,
                              const std::vector<KrovanOrderEventRec>& Events, TRoteamentoOrder* Order) override;
  void OnPasswordChange(TAuthResult LoginResult, bool bSave, const std::string& Text) override;
  void OnGHPInfoChange(TCorretora* Corretora) override;
  // 0 means that the routing password is valid.
  void AuthResult(std::uint8_t Result, const std::string& Password) override;
  void DateChanged(bool bUTC, std::int32_t nCustomTZone);
  // True when the state changed.
  bool ChangeSarvellState(TBrokerConnectionState NewState);
  void OnDisconnect();

  // Wallets whose broker or account went away. Neither removal tells the wallet listeners.
  void OnDestroyBroker(std::int32_t nBrokerID);
  void RemoveWalletsByAccount(const std::string& a_strAccountID, std::int32_t a_nBrokerID);

 private:
  // Window procedure.
  void ProcessMessage(TMessage& Message);
  void Dispatch(TMessage& Message);

  // Copy-trading commands.
  void ProcessUpdateFavorite(FavoriteStrat& Favorite);

  TRoteamentoManager& m_Manager;
  TWalletManagerServices m_WalletServices{*this};

  // Registry, lifecycle and window procedure. The window comes first: the queues wake it.
  TPublishedWindow m_WndHandle;
  TPriceCurrency m_pcCurrency = 0;
  TWalletMap m_dctWallets;
  TWalletMap m_dctMAMWallets;
  std::unique_ptr<TCopyTradingManager> m_CopyTradingsManager;
  TWalletFile m_File{*this};
  TWalletFavorites m_Favorites{*this};
  TWalletCopyCommands m_CopyCommands;
  TWalletCopyQueries m_CopyQueries{*this};
  TWalletIntake m_Intake;
  TWalletOrders m_Orders;
  TWalletLists m_Lists{*this};
  TWalletPerformanceReports m_PerformanceReports{m_WalletServices};
  std::vector<IWalletNotifiable*> m_lstWalletSubscribers;
  std::vector<IWalletFinancialNotifiable*> m_lstFinancialSubscribers;
  std::int32_t m_nQtdRunning = 0;
  bool m_bShowRiskConflit = true;
  std::int32_t m_nLastSearchID = 0;
  TBrokerConnectionState m_SarvellServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastSarvellServiceState = TBrokerConnectionState::hcsDisconnected;
  std::unique_ptr<TWalletGroup> m_ManagerWalletGroup;
  bool m_bCreatedMultiAccountManager = false;  // the process-wide one goes with the manager that made it
};

}  // namespace velmar
