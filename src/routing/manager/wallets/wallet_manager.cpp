// The wallet manager's registry, lifecycle and window procedure, and its answers to events of the routing manager and
// of the copy service: listener slots, the routing-password result, a new trading day, the copy service's state and
// lost connections.
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/manager/wallets/wallet_notifications.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/currency.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/copy_trading_manager.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/position_services.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

// This is 1 ms in nanoseconds. The test is >=, so a message that takes exactly that long is logged
// too.
constexpr std::int64_t c_nSlowMessageNs = 1'000'000;

// The check of a wallet record of the logged-in user before it becomes a wallet; empty when it passes. Records of
// other logins and records without broker or account pass unchecked.
std::string CreationError(TRoteamentoManager& Manager, const TNewWallet& Record) {
  // -1 stands for no broker. One of the three conditions is enough to pass, so a record with an
  // empty account creates a wallet even when its broker is unknown.
  if (Record.nBrokerID == -1 || Record.strAccountID.empty() || !Record.bFromThisLicense) return {};
  if (Record.bDelete) return " Delete=True";
  TCorretora* broker = nullptr;
  // This refusal and the next one can pass with time: TWalletLists keeps the record and tries
  // again when an account changes. The lookup must succeed and also give a broker that is not
  // null.
  if (!Manager.Brokers().TryGetBrokerByID(Record.nBrokerID, broker) || !broker) return " Corretora=nil";
  if (!broker->Accounts().GetBasicAccountByID(Record.strAccountID, Record.strSubAccountID)) return " Account=nil";
  return {};
}

// Counts the own wallets only; the MAM dictionary never enters the number. It has to follow each
// insertion into and removal from m_dctWallets.
void PublishWalletCount(const TWalletManager::TWalletMap& Wallets) {
  g_nWalletCount = static_cast<std::int64_t>(Wallets.size());
}

}  // namespace

// The helpers receive a reference to the manager while it is still being built, so their
// constructors may keep it but not call back through it. What needs a finished manager is done in
// AfterCreate.
TWalletManager::TWalletManager(TRoteamentoManager& Manager)
    : m_Manager(Manager),
      m_WndHandle(g_WalletManagerHandle, [this](TMessage& Message) { ProcessMessage(Message); }),
      m_pcCurrency(GetDefaultCurrency()),
      m_CopyCommands(*this, Manager.Brokers(), Manager.RoutingPassword()),
      m_Intake(*this, Manager.OrderResults(), Manager.PendingOrderSignals(), Manager.Clock()),
      m_Orders(*this, Manager.Brokers(), Manager.Clock()) {
  AppendLogMessages("TWalletManager Handle: {}", m_WndHandle.Handle());
}

IPositionServices& TWalletManager::PositionServices() const { return m_Manager.PositionServices(); }

// Second half of the construction. The wallet group and the copy-trading manager are made before
// the subscriptions, so that an event arriving through them finds both in place.
void TWalletManager::AfterCreate() {
  m_ManagerWalletGroup = std::make_unique<TWalletGroup>();
  m_CopyTradingsManager = std::make_unique<TCopyTradingManager>(*this, m_Manager.Brokers(), m_Manager.Clock());
  m_Manager.Subscribers().AddAuthSubscriber(this);
  m_Manager.Subscribers().AddRoteamentoSubscriber(this);
  // The multi-account manager is shared and may already exist. The flag records whether this
  // object made it, as only then may the destructor destroy it.
  if (!MultiAccountManagementManager()) {
    CreateMultiAccountManagementManager(m_Manager.Subscribers(), m_Manager.Brokers(), m_Manager.RoutingPassword(),
                                        *this);
    m_bCreatedMultiAccountManager = MultiAccountManagementManager() != nullptr;
  }
  // The files are read last, when the structures that wallets and favourites may need are there.
  m_File.LoadFromFile();
  m_Favorites.LoadFavoritesFromFile();
}

// The order is fixed by who points to whom: save first, then cut off events, then empty the
// queues, then drop what refers to wallets, and only then the wallets.
TWalletManager::~TWalletManager() {
  // Both files are written before anything is cleared; later they would be written from emptied
  // structures.
  m_File.SaveToFile();
  m_Favorites.SaveFavoritesToFile();
  m_Favorites.Clear();
  m_CopyCommands.Clear();
  // From here on no routing event calls into an object that is half taken down.
  m_Manager.Subscribers().RemoveAuthSubscriber(this);
  m_Manager.Subscribers().RemoveRoteamentoSubscriber(this);
  m_lstWalletSubscribers.clear();
  m_lstFinancialSubscribers.clear();
  m_PerformanceReports.ReportSubscribers().clear();
  m_CopyQueries.UnsubscribeAllSubscribedPositionResume();
  m_Intake.ClearQueues();
  m_Lists.Clear();
  m_Intake.ClearPending();
  // The groups and the multi-account manager point to the wallets: they go first.
  m_ManagerWalletGroup.reset();
  if (m_bCreatedMultiAccountManager) DestroyMultiAccountManagementManager();
  // The wallets are destroyed without DisposeWallet, since the group that would have to forget
  // them is already gone.
  m_dctWallets.clear();
  m_dctMAMWallets.clear();
  g_nWalletCount = 0;
  // An exception that left a destructor would end the program, so one from the copy-trading
  // manager is caught here and the rest of the cleanup still runs.
  GuardedSilent("TWalletManager.Destroy : m_CopyTradingsManager: ", [&] { m_CopyTradingsManager.reset(); });
  m_CopyQueries.Clear();
}

std::string TWalletManager::AccCurrencyStr() const { return CurrencyToStr(m_pcCurrency); }

// The window procedure.

void TWalletManager::ProcessMessage(TMessage& Message) {
  // The time is taken around the guarded call, so a message whose handler fails is measured as
  // well.
  const std::int64_t nStart = GetNanoTickCount();
  // An exception must not leave the window procedure. It is reported with the name of the message,
  // and the next message is handled as usual.
  Guarded([&] { Dispatch(Message); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(this, fmt::format("TWalletManager.ProcessMessage : Message={} ERROR={}",
                                                                GetWindowMessageName(Message.ID()), error));
          });
  if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed >= c_nSlowMessageNs) {
    AppendLogPerformance("TWalletManager.ProcessMessage : Message=" + GetWindowMessageName(Message.ID()),
                         PerformanceLogType::pltRoteamento, elapsed);
  }
}

// Messages whose handler takes no argument are mere wake-ups: their data waits in a queue, and one
// message may serve several entries. The others carry their record with them.
void TWalletManager::Dispatch(TMessage& Message) {
  switch (Message.ID()) {
    case WM_WALLET_OPEN_POSITION_RETURN: return m_Intake.ProcessWalletOpenPosition();
    case WM_WALLET_DAILY_POSITION_RETURN: return m_Intake.ProcessWalletDailyPosition();
    case WM_WALLET_POSITION_FULL: return m_Intake.ProcessWalletPositionFull();
    case WM_WALLET_MESSAGE_RETURN: return m_Lists.ProcessWalletResult(Message.Get<WalletResultRec>());
    case WM_WALLET_HISTORY_FULL: return m_Lists.ProcessWalletHistoryFull();
    // Take moves the record out of the message, because the handler may keep it in a waiting list.
    // The handlers reached through Get work on the record while it stays in the message.
    case WM_WALLET_HISTORY_UPDATE: return m_Lists.ProcessWalletHistoryUpdate(Message.Take<TNewWallet>());
    case WM_WALLET_STRATEGY_HISTORY_FULL: return m_Lists.ProcessWalletStrategyHistoryFull();
    case WM_WALLET_STRATEGY_HISTORY_UPDATE:
      return m_Lists.ProcessWalletStrategyHistoryUpdate(Message.Take<TNewWallet>());
    case WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE:
      return m_Intake.ProcessWalletPositionResume(Message.Get<TPositionResumeRec>());
    case WM_WALLET_PLAYONFOLLOW: return m_Lists.ProcessPlayOnFollow(Message.Get<TPlayOnFollowRec>());
    case WM_WALLET_PERFORMANCE_REQUEST_FAILED:
      return m_PerformanceReports.ProcessPerformanceRequestFailed(Message.Get<RequestPerformance>());
    case WM_WALLET_PERFORMANCE_UPDATE_RESULT:
      return m_PerformanceReports.ProcessPerformanceReportUpdateResult(Message.Get<KrovanReportPerformance>());
    case WM_WALLET_PERFORMANCE_HISTORY_RESULT:
      return m_PerformanceReports.ProcessPerformanceReportHistoryResult(Message.Get<KrovanReportPerformance>());
    case WM_WALLET_INSTANCE_ALLOWED:
      return m_CopyQueries.ProcessAllowedCopyInstanceList(Message.Get<std::vector<std::int64_t>>());
    case WM_WALLET_INSTANCE_INFO: return m_CopyQueries.ProcessInstanceInfo(Message.Get<InstanceCopyRec>());
    case WM_WALLET_UPDATE_FAVORITES: return ProcessUpdateFavorite(Message.Get<FavoriteStrat>());
    case WM_WALLET_STRATEGY_REMOVE_WAITING: return m_CopyCommands.ProcessRemoveWaiting(Message.Get<FavoriteStrat>());
    case WM_WALLET_STRATEGY_FULL:
    case WM_WALLET_STRATEGY_SINGLE:
    case WM_WALLET_STRATEGY_MESSAGE_RETURN:
    case WM_WALLET_STRATEGY_MESSAGE_RESULT:
    case WM_WALLET_STRATEGY_DETAILS_RESULT:
    case WM_WALLET_STRATEGY_CHARTINFO_RETURN:
      // The copy-trading manager exists only between AfterCreate and the destructor; outside that
      // span its messages are dropped.
      if (m_CopyTradingsManager) m_CopyTradingsManager->ProcessMessage(Message);
      return;
    default: return;  // nothing else is ours to answer
  }
}

// Favourites.

// A toggled favourite: a catalogue strategy tells the catalogue's listeners, any other the wallet listeners.
void TWalletManager::ProcessUpdateFavorite(FavoriteStrat& Favorite) {
  if (TWalletStrategy* strategy = m_CopyQueries.GetStrategyByID(Favorite.nUserID, Favorite.nWalletID)) {
    m_CopyTradingsManager->TradeFollowChange(Favorite.nUserID, Favorite.nWalletID, strategy);
    return;
  }
  const TAccountDescription AccDesc(Favorite.nBrokerID, Favorite.strAccountID, Favorite.strSubAccountID,
                                    Favorite.nWalletID);
  // The wallet is looked up among the own ones only and may be null, in which case the listeners
  // get the description alone.
  WalletChange(AccDesc, GetWalletByDescription(AccDesc), TWalletUpdateType::wutUpdated);
}

// The registry.

TWalletPosition* TWalletManager::CreateNewWallet(TNewWallet& Record, bool bFromServer) {
  // A refusal returns null before anything is built or changed, so callers can keep the record and
  // offer it again later.
  if (const std::string error = CreationError(m_Manager, Record); !error.empty()) {
    AppendLogError("TWalletManager.CreateNewWallet : WalletID={} UserID={} Name={} Error={}", Record.nWalletID,
                   Record.nUserID, Record.strWalletName, error);
    return nullptr;
  }
  auto created = std::make_unique<TWalletPosition>(PositionServices(), m_WalletServices, Record, bFromServer);
  // Read before the wallet is moved into a dictionary, because created is empty afterwards. It
  // decides here where the wallet goes and below what follows.
  const bool bOwn = created->Flags().FromThisLicense();
  // The pointer may differ from the wallet just built: when the MAM dictionary already holds the
  // id, it returns the older wallet and the new one is gone.
  TWalletPosition* wallet =
      bOwn ? AddWalletToDictionary(std::move(created)) : AddWalletToMAMDictionary(std::move(created));
  // Comes after the insertion, since the kept definition finds its wallet through the
  // dictionaries, and before the description is read, so that the description reflects the update.
  m_Lists.ProcessPendingCopyUpdate(&Record);
  const TAccountDescription AccDesc = wallet->GetAccDesc();
  if (bOwn) {
    // The account can be null here, as records without a broker or an account pass the check. The
    // wallet is then stored without a refresh of the account's positions.
    if (TRoteamentoAccount* account = PositionServices().AccountOfDescription(AccDesc))
      account->Positions().RefreshWallet(AccDesc);
    AppendLogRotOptional(
        "TWalletManager.CreateNewWallet : WalletID={} WalletName={} WalletType={} BrokerID={} AccountID={} "
        "SubAccountID={}",
        wallet->WalletID(), wallet->WalletName(), ToString(wallet->WalletType()), wallet->BrokerID(), wallet->Account(),
        wallet->SubAccount());
  } else {
    AppendLogRotOptional(
        "TWalletManager.CreateNewWallet : WalletID={} WalletName={} WalletType={} BrokerID={} AccountID={} "
        "SubAccountID={} SignalWalletID={} SignalBrokerID={} SignalAccountID={}",
        wallet->WalletID(), wallet->WalletName(), ToString(wallet->WalletType()), wallet->BrokerID(), wallet->Account(),
        wallet->SubAccount(), Record.nSignalWalletID, Record.nSignalBrokerID, Record.strSignalAccountID);
  }
  return wallet;
}

// Takes ownership and returns a plain pointer to the stored wallet. A wallet with the same id is
// replaced, the opposite of AddWalletToMAMDictionary, which keeps the one it has.
TWalletPosition* TWalletManager::AddWalletToDictionary(std::unique_ptr<TWalletPosition> Wallet) {
  if (!Wallet) return nullptr;
  const std::int64_t nWalletID = Wallet->WalletID();
  TWalletPosition* stored = Wallet.get();
  // The wallet that had the id before goes.
  std::unique_ptr<TWalletPosition> replaced = std::exchange(m_dctWallets[nWalletID], std::move(Wallet));
  DisposeWallet(std::move(replaced));
  PublishWalletCount(m_dctWallets);
  // An id of 0 is reported but still stored, so the next wallet with id 0 replaces this one.
  if (nWalletID == 0) TExceptionObject::SilentException(this, "TWalletManager.AddWalletToDictionary : WalletID=0 ");
  return stored;
}

// The first wallet with an id stays, so pointers to it remain good. A caller must go on with the
// returned pointer and not with one to the wallet it handed in.
TWalletPosition* TWalletManager::AddWalletToMAMDictionary(std::unique_ptr<TWalletPosition> Wallet) {
  if (!Wallet) return nullptr;
  const std::int64_t nWalletID = Wallet->WalletID();
  if (auto found = m_dctMAMWallets.find(nWalletID); found != m_dctMAMWallets.end()) {
    DisposeWallet(std::move(Wallet));
    return found->second.get();
  }
  TWalletPosition* stored = m_dctMAMWallets.emplace(nWalletID, std::move(Wallet)).first->second.get();
  if (nWalletID == 0) TExceptionObject::SilentException(this, "TWalletManager.AddWalletToMAMDictionary : WalletID=0 ");
  return stored;
}

// The id alone decides; broker and account are not used, and DetachWallet passes 0 and an empty
// text for them. The caller becomes the owner and must either store the wallet again or give it to
// DisposeWallet. Null means that the id was not there.
std::unique_ptr<TWalletPosition> TWalletManager::RemoveWalletFromDictionary(std::int32_t /*nBrokerID*/,
                                                                            const std::string& /*strAccount*/,
                                                                            std::int64_t nWalletID) {
  std::unique_ptr<TWalletPosition> removed;
  if (auto found = m_dctWallets.find(nWalletID); found != m_dctWallets.end()) {
    removed = std::move(found->second);
    m_dctWallets.erase(found);
  }
  PublishWalletCount(m_dctWallets);
  return removed;
}

// The same hand-over of ownership as above, but g_nWalletCount is left alone because it does not
// count these wallets.
std::unique_ptr<TWalletPosition> TWalletManager::RemoveWalletFromMAMDictionary(std::int64_t nWalletID) {
  auto found = m_dctMAMWallets.find(nWalletID);
  if (found == m_dctMAMWallets.end()) return nullptr;
  std::unique_ptr<TWalletPosition> removed = std::move(found->second);
  m_dctMAMWallets.erase(found);
  return removed;
}

// The end of a wallet that has already left its dictionary. The parameter owns it until the
// function is done, so it still lives while the group, the multi-account manager and the copy
// queries let go of their pointers. Letting the unique_ptr simply run out elsewhere would leave
// those pointers dangling.
void TWalletManager::DisposeWallet(std::unique_ptr<TWalletPosition> Wallet) {
  if (!Wallet) return;
  TWalletPosition* wallet = Wallet.get();
  if (m_ManagerWalletGroup) m_ManagerWalletGroup->Remove(wallet);
  if (TMultiAccountManagementManager* mam = MultiAccountManagementManager()) mam->RemoveWallet(wallet);
  m_CopyQueries.RemovePositionResumeWallet(wallet);
}

// Only the wallet id of the description counts; a broker or an account that does not match it goes
// unnoticed.
TWalletPosition* TWalletManager::GetWalletByDescription(const TAccountDescription& AccDesc) const {
  return GetWalletByID(AccDesc.nWalletID);
}

// Searches the own dictionary only. For a wallet of the copy service this returns null, and
// TWalletLists::FindAnyWallet is the lookup that covers both.
TWalletPosition* TWalletManager::GetWalletByID(std::int64_t nWalletID) const {
  const auto found = m_dctWallets.find(nWalletID);
  return found == m_dctWallets.end() ? nullptr : found->second.get();
}

TWalletPosition* TWalletManager::GetWalletDefault(const TAccountDescription& AccDesc) const {
  return GetWalletDefault(AccDesc.nCorretoraID, AccDesc.strAccountID);
}

// Walks the dictionary and returns the first general wallet of the broker and account, or null.
// The subaccount is not compared.
TWalletPosition* TWalletManager::GetWalletDefault(std::int32_t nBrokerID, const std::string& strAccountID) const {
  for (const auto& [id, wallet] : m_dctWallets) {
    if (wallet->WalletType() == TWalletType::wtGeneralWallet && wallet->BrokerID() == nBrokerID &&
        wallet->Account() == strAccountID) {
      return wallet.get();
    }
  }
  return nullptr;
}

TRoteamentoWalletAsset* TWalletManager::GetPositionAsset(const TAccountDescription& AccDesc,
                                                         const TAssetIdentifier& AssetID) const {
  TWalletPosition* wallet = GetWalletByDescription(AccDesc);
  return wallet ? wallet->GetPositionAsset(AssetID) : nullptr;
}

// The matches are collected in a local vector, so lsWallets keeps its old content when the result
// is false. On success it is replaced, not added to.
bool TWalletManager::TryGetWallets(std::int32_t nBrokerID, const std::string& strAccountID,
                                   const std::string& strSubAccountID, std::vector<TWalletPosition*>& lsWallets) const {
  std::vector<TWalletPosition*> found;
  for (const auto& [id, wallet] : m_dctWallets) {
    if (wallet->BrokerID() == nBrokerID && wallet->Account() == strAccountID &&
        wallet->SubAccount() == strSubAccountID) {
      found.push_back(wallet.get());
    }
  }
  if (found.empty()) return false;
  lsWallets = std::move(found);
  return true;
}

void TWalletManager::AddWalletSubscriber(IWalletNotifiable* Listener) {
  // A null listener or one already in the list is ignored, so adding twice gives one notification,
  // and a single removal is enough.
  if (Listener && std::ranges::find(m_lstWalletSubscribers, Listener) == m_lstWalletSubscribers.end()) {
    m_lstWalletSubscribers.push_back(Listener);
  }
}

void TWalletManager::RemoveWalletSubscriber(IWalletNotifiable* Listener) {
  std::erase(m_lstWalletSubscribers, Listener);
}

void TWalletManager::AddFinancialSubscriber(IWalletFinancialNotifiable* Listener) {
  if (Listener && std::ranges::find(m_lstFinancialSubscribers, Listener) == m_lstFinancialSubscribers.end()) {
    m_lstFinancialSubscribers.push_back(Listener);
  }
}

void TWalletManager::RemoveFinancialSubscriber(IWalletFinancialNotifiable* Listener) {
  std::erase(m_lstFinancialSubscribers, Listener);
}

// Passes a changed result on to the financial listeners, which are kept in a list apart from the
// wallet listeners.
void TWalletManager::UpdateFinancialResult(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                           TFinancialResultChangeType frcType) {
  TWalletNotifications::NotifyWalletFinancialResultChange(m_lstFinancialSubscribers, Wallet, WalletAsset, frcType);
}

void TWalletManager::UpdateStrategyFinancialResult(TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                                   TFinancialResultChangeType frcType) {
  TWalletNotifications::NotifyWalletStrategyFinancialResultChange(m_lstFinancialSubscribers, Strategy, StrategyAsset,
                                                                  frcType);
}

void TWalletManager::WalletChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                                  TWalletUpdateType wutType) {
  TWalletNotifications::NotifyWalletDefinitionChange(m_lstWalletSubscribers, AccDesc, Wallet, wutType);
}

// Wallets whose broker or account went away. Neither removal tells the wallet listeners.

void TWalletManager::OnDestroyBroker(std::int32_t nBrokerID) {
  // The ids are collected first, as removing a wallet inside the loop over the dictionary would
  // invalidate its iterator.
  std::vector<std::int64_t> removed;
  for (const auto& [nWalletID, wallet] : m_dctWallets) {
    if (wallet->BrokerID() == nBrokerID) removed.push_back(nWalletID);
  }
  for (const std::int64_t nWalletID : removed) {
    std::unique_ptr<TWalletPosition> wallet = RemoveWalletFromDictionary(nBrokerID, {}, nWalletID);
    if (!wallet) continue;
    // The line reads the wallet's name and type, so it must come before DisposeWallet destroys it.
    AppendLogRotOptional(
        "TWalletManager.OnDestroyBroker nBrokerID={}: REMOVED : WalletID={} WalletName={} WalletType={}", nBrokerID,
        nWalletID, wallet->WalletName(), ToString(wallet->WalletType()));
    DisposeWallet(std::move(wallet));
  }
}

void TWalletManager::RemoveWalletsByAccount(const std::string& a_strAccountID, std::int32_t a_nBrokerID) {
  std::vector<std::int64_t> removed;
  for (const auto& [nWalletID, wallet] : m_dctWallets) {
    // Unlike OnDestroyBroker this spares the wallets that GetIsMAMWallet marks, even though they
    // sit in the own dictionary with the same broker and account.
    if (wallet->Account() == a_strAccountID && wallet->BrokerID() == a_nBrokerID && !wallet->GetIsMAMWallet()) {
      removed.push_back(nWalletID);
    }
  }
  for (const std::int64_t nWalletID : removed) {
    if (std::unique_ptr<TWalletPosition> wallet = RemoveWalletFromDictionary(a_nBrokerID, a_strAccountID, nWalletID)) {
      DisposeWallet(std::move(wallet));
    }
  }
}

void TWalletManager::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  for (const auto& [id, wallet] : m_dctWallets) {
    if (m_ManagerWalletGroup) m_ManagerWalletGroup->Remove(wallet.get());
    // The listeners are told only for a wallet whose AssetRemoved returns true. They are called
    // while the loop walks m_dctWallets, so a listener must not add or remove wallets from here.
    if (!wallet->AssetRemoved(RemovedAssetID)) continue;
    TWalletNotifications::NotifyWalletListChange(m_lstWalletSubscribers);
    TWalletNotifications::NotifyWalletFinancialResultChange(m_lstFinancialSubscribers, wallet.get(), nullptr,
                                                            TFinancialResultChangeType::frcBoth);
    TRoutingSubscribers::NotifyWalletReportUpdate(m_PerformanceReports.ReportSubscribers(), wallet.get(),
                                                  KrovanReportPerformance{}, 0);
    TWalletNotifications::NotifyWalletPositionChange(m_lstWalletSubscribers, wallet->GetAccDesc(), wallet.get(),
                                                     nullptr);
  }
}

// Routing listener slots: only a changed account matters, as wallets may have waited for it.

void TWalletManager::OnAccountChange(TCorretora* /*Corretora*/, TRoteamentoAccount* /*Account*/) {
  // Returns at once when nothing waits, so it may run on every account change. Records whose
  // account is still unknown stay for the next one.
  m_Lists.ProcessPendingFullHistory();
}

void TWalletManager::OnConnectionStateChange(TCorretora*, TBrokerConnectionState, TBrokerConnectionService) {}
void TWalletManager::OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType, TRoteamentoOrder*) {}
void TWalletManager::OnOrderListChange(TCorretora*, TRoteamentoAccount*) {}
void TWalletManager::OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                                            TRoteamentoOrder*) {}
void TWalletManager::OnPasswordChange(TAuthResult, bool, const std::string&) {}
void TWalletManager::OnGHPInfoChange(TCorretora*) {}

// The routing-password result reaches the copy-trading commands that wait for it.
void TWalletManager::AuthResult(std::uint8_t Result, const std::string& /*Password*/) {
  m_CopyCommands.AuthResult(Result);
}

// The trading day.

void TWalletManager::DateChanged(bool bUTC, std::int32_t nCustomTZone) {
  AppendLogRoteamento("TWalletManager.DateChanged : Start");
  const std::vector<std::int32_t>* brokers = nullptr;
  // -100 means no zone filter: brokers stays null and the wallets of all brokers are looked at.
  // For any other value only the brokers listed under that zone count.
  if (nCustomTZone != -100) {
    const auto& zones = m_Manager.Clock().BrokerTimeZones();
    const auto found = zones.find(nCustomTZone);
    brokers = found == zones.end() ? nullptr : &found->second;
  }
  // A zone that is not in the table gives no broker list either, and this test keeps it apart from
  // -100: such a call changes no wallet.
  if (nCustomTZone == -100 || brokers) {
    for (const auto& [id, wallet] : m_dctWallets) {
      if (brokers && std::ranges::find(*brokers, wallet->BrokerID()) == brokers->end()) continue;
      TCorretora* broker = nullptr;
      // The broker must be known and its UTC setting must equal bUTC. With -100 and bUTC true,
      // just the wallets of brokers that use UTC start a new day; the others wait for the call
      // with false.
      if (m_Manager.Brokers().TryGetBrokerByID(wallet->BrokerID(), broker) && broker &&
          broker->Capabilities().BrokerUseUTC() == bUTC) {
        wallet->DateChanged();
      }
    }
  }
  // The copy-trading manager gets both values unfiltered, also when the zone matched none of the
  // own wallets.
  if (m_CopyTradingsManager) m_CopyTradingsManager->DateChanged(bUTC, nCustomTZone);
  AppendLogRoteamento("TWalletManager.DateChanged : End");
}

// The copy service.

bool TWalletManager::ChangeSarvellState(TBrokerConnectionState NewState) {
  // The result tells whether the state changed. A repeated state returns false and leaves the
  // remembered previous state untouched.
  if (NewState == m_SarvellServiceState) return false;
  // The old state must be saved before it is overwritten, as the test below compares the two.
  m_LastSarvellServiceState = m_SarvellServiceState;
  AppendLogRoteamento("TWalletManager.ChangeSarvellState : OldState={} NewState={}",
                      ToString(m_LastSarvellServiceState), ToString(NewState));
  m_SarvellServiceState = NewState;
  // Relies on the order of the enumerators: each state from hcsConnected to hcsBrokerConnected
  // counts as connected.
  const auto connected = [](TBrokerConnectionState state) {
    return state >= TBrokerConnectionState::hcsConnected && state <= TBrokerConnectionState::hcsBrokerConnected;
  };
  // The data is requested only on the step up from below hcsConnected. A move from hcsConnected to
  // hcsBrokerConnected stays within the connected range and asks for nothing again.
  if (connected(NewState) && m_LastSarvellServiceState < TBrokerConnectionState::hcsConnected) {
    m_CopyQueries.RequestAllSarvell();
    m_CopyQueries.RequestAllSubscribedPositionResume();
  }
  return true;
}

// Lost connections.

void TWalletManager::OnDisconnect() {
  // The wallets and instances themselves stay through a lost connection. Only what was under way
  // is dropped: the pending intake and the report requests, whose answers can no longer be counted
  // on.
  m_Intake.ClearPending();
  // The instances are marked invalid and not erased, so pointers to them remain good.
  for (const auto& [id, instance] : m_CopyQueries.Instances()) instance->SetIsValid(false);
  for (const auto& [id, wallet] : m_dctWallets) wallet->Reports().ClearRequests();
}

}  // namespace velmar
