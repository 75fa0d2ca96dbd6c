// The wallet manager's copy-trading questions: strategies, copy-service instances, running copies and the position
// summaries of followed wallets.
#include "routing/manager/wallets/wallet_copy_queries.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/routing_feed.h"
#include "routing/manager/wallets/copy_trading_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/manager/wallets/wallet_notifications.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

// One request a wallet, which the hub takes over.
void SendPositionResumeRequests(const std::vector<TWalletPosition*>& Wallets, bool bSubscribe) {
  // An empty list sends nothing. The wallets are dereferenced here, so each pointer in the list
  // must still be alive when the requests go out.
  for (const TWalletPosition* wallet : Wallets) {
    TCopyPositionResumeRequest request{.InstanceID = wallet->CopyFields().InstanceID(),
                                       .nBrokerID = wallet->BrokerID(),
                                       .nWalletID = wallet->WalletID(),
                                       .strAccount = wallet->Account(),
                                       .strSubAccount = wallet->SubAccount(),
                                       .bSubscribe = bSubscribe};
    // The global feed is read once into a local, so the pointer tested is the pointer called.
    // Without a feed the request is simply dropped and nothing is kept for a later try.
    if (IRoutingFeed* feed = g_RoutingFeed) feed->SendCopyPositionResumeSubscriptionRequest(std::move(request));
  }
}

}  // namespace

bool TWalletCopyQueries::IsCopyRunning(TWalletRunStatus Status) {
  using enum TWalletRunStatus;
  // Both the total count and the per-asset test ask here, so a status added to this line changes
  // both numbers.
  return Status == wssRunning || Status == wssPausing || Status == wssStarting || Status == TWalletRunStatus{7};
}

bool TWalletCopyQueries::IsRunningCopyOfAsset(const TWalletPosition& Wallet, const TAccountDescription& AccDesc,
                                              const TAssetIdentifier& AssetID,
                                              std::initializer_list<TWalletType> Types) {
  // An empty type list matches no wallet. The tests run from plain field comparisons to the asset
  // lookup, and the first that fails settles the answer.
  if (std::ranges::find(Types, Wallet.WalletType()) == Types.end()) return false;
  if (Wallet.CopyFields().InstanceID() == -1 || !Wallet.Links().GetIsValidInstance()) return false;
  if (Wallet.BrokerID() != AccDesc.nCorretoraID || Wallet.Account() != AccDesc.strAccountID) return false;
  if (!Wallet.AllowedAssets().IsAllowedAsset(AssetID) || !IsCopyRunning(Wallet.CopyFields().CopyStatus())) return false;
  const TRoteamentoWalletAsset* asset = Wallet.GetPositionAsset(AssetID);
  // A wallet may have no entry for an asset it allows, so the pointer is tested before the
  // position is asked for.
  return asset && asset->HasOpenPosition(TPositionType::ptUndefined);
}

TWalletCopyQueries::TWalletCopyQueries(TWalletManager& Manager) : m_Manager(Manager) {}

// The destructor is defined here and not in the header, because the header only forward-declares
// TWalletInstance and destroying the map's unique_ptrs needs the full type.
TWalletCopyQueries::~TWalletCopyQueries() = default;

// The catalogue.

const std::map<std::string, std::unique_ptr<TWalletStrategy>>& TWalletCopyQueries::TradeFollows() const {
  // The function returns a reference, so it needs a map that outlives the call even when the
  // manager has no catalogue. The static empty one serves, and callers can loop over the result
  // without a test.
  static const TCopyTradingManager::TStrategies c_dctNone;
  return m_Manager.CopyTradings() ? m_Manager.CopyTradings()->CopyTradings() : c_dctNone;
}

bool TWalletCopyQueries::Subscribed() const {
  return m_Manager.CopyTradings() && m_Manager.CopyTradings()->Subscribed();
}

TWalletStrategy* TWalletCopyQueries::GetStrategyByID(std::int64_t nUserID, std::int64_t nWalletID) const {
  // The user id comes first here, while MakePositionResumeKey takes the wallet id first. Both are
  // 64-bit integers, so the compiler does not notice a swap.
  return GetStrategyByID(MakeStrategyKey(nUserID, nWalletID));
}

TWalletStrategy* TWalletCopyQueries::GetStrategyByID(const std::string& strID) const {
  return m_Manager.CopyTradings() ? m_Manager.CopyTradings()->GetStrategyByID(strID) : nullptr;
}

// Copy-service instances.

TWalletInstance* TWalletCopyQueries::GetInstanceInfo(const InstanceCopyRec& pInstance, bool bCreate) {
  return GetInstanceInfo(pInstance.nInstanceID, bCreate);
}

// With bCreate an unknown id gets an entry that knows only its id; without it the answer is null.
// The map keeps ownership, so callers must not delete the pointer nor hold it past Clear.
TWalletInstance* TWalletCopyQueries::GetInstanceInfo(std::int64_t nInstanceID, bool bCreate) {
  if (const auto found = m_dctInstancesInfo.find(nInstanceID); found != m_dctInstancesInfo.end()) {
    return found->second.get();
  }
  if (!bCreate) return nullptr;
  return m_dctInstancesInfo.emplace(nInstanceID, std::make_unique<TWalletInstance>(nInstanceID)).first->second.get();
}

TBrokerConnectionState TWalletCopyQueries::GetInstanceConnectionState(std::int64_t nInstanceID) const {
  const auto found = m_dctInstancesInfo.find(nInstanceID);
  // An unknown instance reads as disconnected, and asking adds no entry to the map.
  return found == m_dctInstancesInfo.end() ? TBrokerConnectionState::hcsDisconnected : found->second->ConnectionState();
}

bool TWalletCopyQueries::GetIsValidInstance(std::int64_t nInstanceID) const {
  const auto found = m_dctInstancesInfo.find(nInstanceID);
  return found != m_dctInstancesInfo.end() && found->second->IsValid();
}

void TWalletCopyQueries::ProcessInstanceInfo(InstanceCopyRec& Record) {
  // The lookup must not create: a new instance is built below from the whole record, not from its
  // id alone. A known one is updated in place, so pointers handed out earlier by GetInstanceInfo
  // stay good.
  TWalletInstance* instance = GetInstanceInfo(Record.nInstanceID, false);
  if (instance) {
    instance->UpdateInfo(std::move(Record));
  } else {
    auto created = std::make_unique<TWalletInstance>(std::move(Record));
    instance = created.get();
    // Record has been moved from by now, so the key is taken from the new instance. The raw
    // pointer stays valid because the move hands over ownership and leaves the object where it is.
    m_dctInstancesInfo.insert_or_assign(instance->InstanceID(), std::move(created));
  }
  AppendLogRoteamento("TWalletManager.ProcessInstanceInfo : {}", instance->LogString());
  TWalletNotifications::NotifyInstanceInfoChange(m_lstInstanceSubscribers);
}

void TWalletCopyQueries::ProcessAllowedCopyInstanceList(std::vector<std::int64_t>& List) {
  // The new list replaces the old one whole; an empty list leaves no instance allowed, and the
  // listeners are told all the same.
  m_lstInstancesAllowed.clear();
  for (const std::int64_t nInstanceID : List) {
    // Keeps the first of equal ids and the order of arrival: 5, 3, 5 is stored as 5, 3 and logged
    // as [5,3,].
    if (std::ranges::find(m_lstInstancesAllowed, nInstanceID) == m_lstInstancesAllowed.end()) {
      m_lstInstancesAllowed.push_back(nInstanceID);
    }
  }
  std::string strIDs;
  for (const std::int64_t nInstanceID : m_lstInstancesAllowed) strIDs += std::to_string(nInstanceID) + ",";
  AppendLogRoteamento("TWalletManager.ProcessAllowedCopyInstanceList : [{}]", strIDs);
  TWalletNotifications::NotifyAllowedInstancesChange(m_lstInstanceSubscribers);
}

void TWalletCopyQueries::Clear() {
  // The listeners are dropped before the instances. The wallets of the position summaries are not
  // touched here; UnsubscribeAllSubscribedPositionResume empties that list, and sends the requests
  // that go with it.
  m_lstInstanceSubscribers.clear();
  m_dctInstancesInfo.clear();
  m_lstInstancesAllowed.clear();
}

// Running copies.

// The copies that run in a follower wallet, and the favourites whose copy is asked for and has no wallet yet.
std::int32_t TWalletCopyQueries::CopytradingQtdRunning() const {
  // Two sources add up: with three follower wallets running and one favourite still waiting for
  // its wallet, the result is 4.
  std::int32_t nCount = 0;
  for (const auto& [nWalletID, wallet] : m_Manager.Wallets()) {
    if (wallet->WalletType() == TWalletType::wtSignalFollower && wallet->CopyFields().InstanceID() != -1 &&
        wallet->Links().GetIsValidInstance() && IsCopyRunning(wallet->CopyFields().CopyStatus())) {
      ++nCount;
    }
  }
  for (const FavoriteStrat& favorite : m_Manager.Favorites().Favorites()) {
    const TWalletStrategy* strategy = GetStrategyByID(favorite.nUserID, favorite.nWalletID);
    // A favourite whose strategy is not in the catalogue is left out, so without a catalogue only
    // the wallets count.
    if (strategy && strategy->IsValidInstance() && m_Manager.CopyCommands().IsWaitingCopy(strategy)) ++nCount;
  }
  return nCount;
}

std::int32_t TWalletCopyQueries::GetCopytradingQtdRunningWithParam(const TAccountDescription& AccDesc,
                                                                   const TAssetIdentifier& AssetID) const {
  std::int32_t nCount = 0;
  // The counter lives outside the guarded block, so after an error the function still returns what
  // it had counted until then. The caller sees a number either way; the error goes only to the
  // log.
  Guarded(
      [&] {
        for (const auto& [nWalletID, wallet] : m_Manager.Wallets()) {
          if (IsRunningCopyOfAsset(*wallet, AccDesc, AssetID, {TWalletType::wtSignalFollower})) ++nCount;
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            &m_Manager, fmt::format("TWalletManager.GetCopytradingQtdRunningWithParam :  ERROR={}", error));
      });
  return nCount;
}

// Position summaries.

// The wallet id and the user id, "_" between them.
std::string TWalletCopyQueries::MakePositionResumeKey(std::int64_t nWalletID, std::int64_t nUserID) {
  // Wallet 12 of user 34 gives "12_34". The separator keeps pairs such as 1 and 23 apart from 12
  // and 3, which would otherwise both read "123".
  return fmt::format("{}_{}", nWalletID, nUserID);
}

// The catalogue renews its own subscription when the trading day changes.
void TWalletCopyQueries::RequestAllSarvell() {}

void TWalletCopyQueries::RequestAllSubscribedPositionResume() {
  // The list stays as it is, so this can be repeated to ask again for the same wallets.
  SendPositionResumeRequests(m_lstPositionResumeSubscribedWallets, true);
}

void TWalletCopyQueries::UnsubscribeAllSubscribedPositionResume() {
  // The requests are built from the list, so they must be sent before it is cleared.
  SendPositionResumeRequests(m_lstPositionResumeSubscribedWallets, false);
  m_lstPositionResumeSubscribedWallets.clear();
}

void TWalletCopyQueries::RemovePositionResumeWallet(const TWalletPosition* Wallet) {
  // Compares addresses only and sends no request. It has to run before the wallet is destroyed, or
  // the next round of requests would read a dead pointer; a wallet that is not in the list changes
  // nothing.
  std::erase(m_lstPositionResumeSubscribedWallets, Wallet);
}

}  // namespace velmar
