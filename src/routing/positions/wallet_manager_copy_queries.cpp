// The wallet manager's copy-trading questions: strategies, copy-service instances, running copies; the position
// summaries of followed wallets; and the removal of wallets whose broker or account went away.
#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/routing_feed.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/copy_trading_manager.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_manager.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

// One request a wallet, which the hub takes over.
void SendPositionResumeRequests(const std::vector<TWalletPosition*>& Wallets, bool bSubscribe) {
  // The pointers are dereferenced here, so a wallet has to leave the subscription list before it
  // is freed.
  for (const TWalletPosition* wallet : Wallets) {
    TCopyPositionResumeRequest request{.InstanceID = wallet->InstanceID(),
                                       .nBrokerID = wallet->BrokerID(),
                                       .nWalletID = wallet->WalletID(),
                                       .strAccount = wallet->Account(),
                                       .strSubAccount = wallet->SubAccount(),
                                       .bSubscribe = bSubscribe};
    // Without a routing feed the request is dropped silently; nothing queues it for later.
    if (IRoutingFeed* feed = g_RoutingFeed) feed->SendCopyPositionResumeSubscriptionRequest(std::move(request));
  }
}

}  // namespace

// Starting and pausing count as running too, so a copy in transition is not missed.
bool TWalletManager::IsCopyRunning(TWalletRunStatus Status) {
  using enum TWalletRunStatus;
  return Status == wssRunning || Status == wssPausing || Status == wssStarting || Status == TWalletRunStatus{7};
}

// A wallet counts only if it passes every test: type, valid instance, broker and account, allowed
// asset, running status and an open position in the asset. The sub-account is not compared, so
// copies in all sub-accounts of the account match.
bool TWalletManager::IsRunningCopyOfAsset(const TWalletPosition& Wallet, const TAccountDescription& AccDesc,
                                          const TAssetIdentifier& AssetID, std::initializer_list<TWalletType> Types) {
  if (std::ranges::find(Types, Wallet.WalletType()) == Types.end()) return false;
  // An instance id of -1 means no copy is linked, which settles the matter without a lookup.
  if (Wallet.InstanceID() == -1 || !Wallet.GetIsValidInstance()) return false;
  if (Wallet.BrokerID() != AccDesc.nCorretoraID || Wallet.Account() != AccDesc.strAccountID) return false;
  if (!Wallet.IsAllowedAsset(AssetID) || !IsCopyRunning(Wallet.CopyStatus())) return false;
  const TRoteamentoWalletAsset* asset = Wallet.GetPositionAsset(AssetID);
  // A running copy that holds nothing of the asset, or has no entry for it, does not count.
  return asset && asset->HasOpenPosition(TPositionType::ptUndefined);
}

// The catalogue.

const std::map<std::string, std::unique_ptr<TWalletStrategy>>& TWalletManager::TradeFollows() const {
  // The function returns a reference, so it needs a map that outlives the call when there is no
  // catalogue.
  static const TCopyTradingManager::TStrategies c_dctNone;
  return m_CopyTradingsManager ? m_CopyTradingsManager->CopyTradings() : c_dctNone;
}

bool TWalletManager::Subscribed() const { return m_CopyTradingsManager && m_CopyTradingsManager->Subscribed(); }

TWalletStrategy* TWalletManager::GetStrategyByID(std::int64_t nUserID, std::int64_t nWalletID) const {
  return GetStrategyByID(MakeStrategyKey(nUserID, nWalletID));
}

TWalletStrategy* TWalletManager::GetStrategyByID(const std::string& strID) const {
  return m_CopyTradingsManager ? m_CopyTradingsManager->GetStrategyByID(strID) : nullptr;
}

// Copy-service instances.

TWalletInstance* TWalletManager::GetInstanceInfo(const InstanceCopyRec& pInstance, bool bCreate) {
  return GetInstanceInfo(pInstance.nInstanceID, bCreate);
}

// With bCreate false an unknown id gives null; with true a new entry is stored under it. The map
// owns the instance through a pointer, so the returned address stays valid while other instances
// are added.
TWalletInstance* TWalletManager::GetInstanceInfo(std::int64_t nInstanceID, bool bCreate) {
  if (const auto found = m_dctInstancesInfo.find(nInstanceID); found != m_dctInstancesInfo.end()) {
    return found->second.get();
  }
  if (!bCreate) return nullptr;
  return m_dctInstancesInfo.emplace(nInstanceID, std::make_unique<TWalletInstance>(nInstanceID)).first->second.get();
}

// An unknown instance reads as disconnected. Asking does not create an entry, unlike
// GetInstanceInfo with bCreate.
TBrokerConnectionState TWalletManager::GetInstanceConnectionState(std::int64_t nInstanceID) const {
  const auto found = m_dctInstancesInfo.find(nInstanceID);
  return found == m_dctInstancesInfo.end() ? TBrokerConnectionState::hcsDisconnected : found->second->ConnectionState();
}

bool TWalletManager::GetIsValidInstance(std::int64_t nInstanceID) const {
  const auto found = m_dctInstancesInfo.find(nInstanceID);
  return found != m_dctInstancesInfo.end() && found->second->IsValid();
}

// Running copies.

// The copies that run in a follower wallet, and the favourites whose copy is asked for and has no wallet yet.
std::int32_t TWalletManager::CopytradingQtdRunning() const {
  // Two sources are added up: three running follower wallets and one favourite still waiting for
  // its copy give 4. Wallets need a valid instance here as well, but no open position.
  std::int32_t nCount = 0;
  for (const auto& [nWalletID, wallet] : m_dctWallets) {
    if (wallet->WalletType() == TWalletType::wtSignalFollower && wallet->InstanceID() != -1 &&
        wallet->GetIsValidInstance() && IsCopyRunning(wallet->CopyStatus())) {
      ++nCount;
    }
  }
  for (const FavoriteStrat& favorite : m_Favorites.Favorites()) {
    const TWalletStrategy* strategy = GetStrategyByID(favorite.nUserID, favorite.nWalletID);
    // A favourite whose strategy is not in the catalogue is skipped.
    if (strategy && strategy->IsValidInstance() && m_CopyCommands.IsWaitingCopy(strategy)) ++nCount;
  }
  return nCount;
}

// Counts follower wallets only; favourites waiting for a copy are left out, as they have no
// position yet.
std::int32_t TWalletManager::GetCopytradingQtdRunningWithParam(const TAccountDescription& AccDesc,
                                                               const TAssetIdentifier& AssetID) const {
  // Declared outside the guarded block, so after an error the wallets counted up to then are still
  // returned. The result may then be too low.
  std::int32_t nCount = 0;
  Guarded(
      [&] {
        for (const auto& [nWalletID, wallet] : m_dctWallets) {
          if (IsRunningCopyOfAsset(*wallet, AccDesc, AssetID, {TWalletType::wtSignalFollower})) ++nCount;
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TWalletManager.GetCopytradingQtdRunningWithParam :  ERROR={}", error));
      });
  return nCount;
}

// Position summaries.

// The wallet id and the user id, "_" between them.
std::string TWalletManager::MakePositionResumeKey(std::int64_t nWalletID, std::int64_t nUserID) {
  // Wallet 12 of user 34 gives "12_34". Mind the order of the arguments: GetStrategyByID takes the
  // user id first.
  return fmt::format("{}_{}", nWalletID, nUserID);
}

// The catalogue renews its own subscription when the trading day changes.
void TWalletManager::RequestAllSarvell() {}

// Leaves the list as it is, so it can be called again to renew the same subscriptions.
void TWalletManager::RequestAllSubscribedPositionResume() {
  SendPositionResumeRequests(m_lstPositionResumeSubscribedWallets, true);
}

void TWalletManager::UnsubscribeAllSubscribedPositionResume() {
  SendPositionResumeRequests(m_lstPositionResumeSubscribedWallets, false);
  // Cleared only after sending, because the requests are built from this list. A later
  // RequestAllSubscribedPositionResume then sends nothing.
  m_lstPositionResumeSubscribedWallets.clear();
}

// Wallets whose broker or account went away. Neither removal tells the wallet listeners.

void TWalletManager::OnDestroyBroker(std::int32_t nBrokerID) {
  // The ids are gathered first, since erasing wallets from the map while ranging over it would
  // invalidate the iterator.
  std::vector<std::int64_t> removed;
  for (const auto& [nWalletID, wallet] : m_dctWallets) {
    if (wallet->BrokerID() == nBrokerID) removed.push_back(nWalletID);
  }
  for (const std::int64_t nWalletID : removed) {
    // The removal hands over ownership, so the wallet lives on long enough to be logged and
    // disposed of. Null means there is nothing left to dispose of.
    std::unique_ptr<TWalletPosition> wallet = RemoveWalletFromDictionary(nBrokerID, {}, nWalletID);
    if (!wallet) continue;
    AppendLogRotOptional(
        "TWalletManager.OnDestroyBroker nBrokerID={}: REMOVED : WalletID={} WalletName={} WalletType={}", nBrokerID,
        nWalletID, wallet->WalletName(), ToString(wallet->WalletType()));
    // Comes after the log line, which still reads the wallet's name and type; the move gives the
    // wallet away.
    DisposeWallet(std::move(wallet));
  }
}

// Both account and broker must match, as the same account id may occur at two brokers. Wallets for
// which GetIsMAMWallet() is true stay.
void TWalletManager::RemoveWalletsByAccount(const std::string& a_strAccountID, std::int32_t a_nBrokerID) {
  std::vector<std::int64_t> removed;
  for (const auto& [nWalletID, wallet] : m_dctWallets) {
    if (wallet->Account() == a_strAccountID && wallet->BrokerID() == a_nBrokerID && !wallet->GetIsMAMWallet()) {
      removed.push_back(nWalletID);
    }
  }
  for (const std::int64_t nWalletID : removed) {
    // Works in two passes like OnDestroyBroker, but passes the account along and writes no log
    // line here.
    if (std::unique_ptr<TWalletPosition> wallet = RemoveWalletFromDictionary(a_nBrokerID, a_strAccountID, nWalletID)) {
      DisposeWallet(std::move(wallet));
    }
  }
}

}  // namespace velmar
