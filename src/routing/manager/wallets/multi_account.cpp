// Multi-account management: the structure of masters and followers, the follows of follower accounts, and the
// routing-password gate of the follow edits.
#include "routing/manager/wallets/multi_account.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/routing_feed.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_brokers.h"
#include "routing/manager/routing_password.h"
#include "routing/manager/routing_subscribers.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// Never destroyed at exit: a host that leaves without finalising must not have it call a wallet manager that is gone.
std::unique_ptr<TMultiAccountManagementManager>& Instance() {
  static std::unique_ptr<TMultiAccountManagementManager>& instance =
      *new std::unique_ptr<TMultiAccountManagementManager>;
  return instance;
}

bool IsMaster(const TWalletPosition& Wallet) { return Wallet.WalletType() == TWalletType::wtSignalMAM; }
bool IsFollower(const TWalletPosition& Wallet) { return Wallet.WalletType() == TWalletType::wtFollowerMAM; }

// The key of the follows that wait for a master: its broker id, account and wallet name.
std::string WaitingFollowKey(std::int32_t nBrokerID, const std::string& strAccount, const std::string& strWalletName) {
  return fmt::format("{}-{}-{}", nBrokerID, strAccount, strWalletName);
}

void AddFollower(TMultiAccountManagementManager::TMasterEntry& Entry, TWalletPosition* Follower) {
  Entry.second.push_back(Follower);
}

}  // namespace

TMultiAccountManagementManager* MultiAccountManagementManager() { return Instance().get(); }

void CreateMultiAccountManagementManager(TRoutingSubscribers& Subscribers, const TRoutingBrokers& Brokers,
                                         const TRoutingPassword& Password, TWalletManager& Wallets) {
  if (Instance()) return;
  GuardedSilent("CreateMultiAccountManagementManager Failed | ", [&] {
    Instance() = std::make_unique<TMultiAccountManagementManager>(Subscribers, Brokers, Password, Wallets);
  });
}

void DestroyMultiAccountManagementManager() { Instance().reset(); }

// The window handles no message: it only publishes the manager.
TMultiAccountManagementManager::TMultiAccountManagementManager(TRoutingSubscribers& Subscribers,
                                                               const TRoutingBrokers& Brokers,
                                                               const TRoutingPassword& Password,
                                                               TWalletManager& Wallets)
    : m_Subscribers(Subscribers),
      m_Brokers(Brokers),
      m_RoutingPassword(Password),
      m_Wallets(Wallets),
      m_Handle(g_MultiAccountManagementHandle, [](TMessage&) {}) {
  m_Wallets.AddWalletSubscriber(this);
  m_Subscribers.AddAuthSubscriber(this);
}

TMultiAccountManagementManager::~TMultiAccountManagementManager() {
  m_Wallets.RemoveWalletSubscriber(this);
  m_Subscribers.RemoveAuthSubscriber(this);
}

// The structure.

TMultiAccountManagementManager::TStructure& TMultiAccountManagementManager::EnsureStructure() {
  if (!m_dctWallets) m_dctWallets.emplace();
  return *m_dctWallets;
}

void TMultiAccountManagementManager::AddWallet(TWalletPosition* a_Wallet, bool a_bUpdated) {
  if (!a_Wallet) return;
  TStructure& structure = EnsureStructure();
  if (IsFollower(*a_Wallet) && a_Wallet->CopyFields().SignalWalletID() == -1) {
    m_lstWaitingUpdate.push_back(a_Wallet);
    return;
  }
  bool changed = false;
  if (IsMaster(*a_Wallet)) {
    structure[a_Wallet->WalletID()].first = a_Wallet;
    changed = true;
  } else {
    TMasterEntry& entry = structure[a_Wallet->CopyFields().SignalWalletID()];
    if (std::ranges::find(entry.second, a_Wallet) == entry.second.end()) {
      AddFollower(entry, a_Wallet);
      changed = true;
    }
  }
  OnMultiAccountManagementWalletListChange(c_nKindAdded);
  if (changed) {
    AppendLogVelmar(
        "TMultiAccountManagementManager.AddWallet - WalletID: {} |WalletName: {} |WalletType: {} |SignalWalletID: {} "
        "|bUpdated: {}",
        a_Wallet->WalletID(), a_Wallet->GetWalletName(), ToString(a_Wallet->WalletType()),
        a_Wallet->CopyFields().SignalWalletID(), BoolToLogText(a_bUpdated));
  }
}

void TMultiAccountManagementManager::WalletUpdated(TWalletPosition* a_Wallet) {
  if (const auto waiting = std::ranges::find(m_lstWaitingUpdate, a_Wallet); waiting != m_lstWaitingUpdate.end()) {
    m_lstWaitingUpdate.erase(waiting);
  }
  AddWallet(a_Wallet, true);
}

// A follower present in both dictionaries is listed twice under its master.
void TMultiAccountManagementManager::BuildStructure() {
  TStructure& structure = EnsureStructure();
  std::vector<TWalletPosition*> setAside;
  const auto placeFollower = [&](TWalletPosition* follower) {
    if (const auto entry = structure.find(follower->CopyFields().SignalWalletID()); entry != structure.end()) {
      AddFollower(entry->second, follower);
    } else {
      setAside.push_back(follower);
    }
  };
  for (const auto& [nWalletID, wallet] : m_Wallets.MAMWallets()) {
    if (!IsFollower(*wallet)) {
      structure.try_emplace(nWalletID, TMasterEntry{wallet.get(), {}});
    } else {
      placeFollower(wallet.get());
    }
  }
  for (const auto& [nWalletID, wallet] : m_Wallets.Wallets()) {
    if (IsFollower(*wallet)) {
      placeFollower(wallet.get());
    } else if (IsMaster(*wallet)) {
      structure.try_emplace(nWalletID, TMasterEntry{wallet.get(), {}});
    }
  }
  for (std::size_t index = setAside.size(); index-- > 0;) {
    if (const auto entry = structure.find(setAside[index]->CopyFields().SignalWalletID()); entry != structure.end()) {
      AddFollower(entry->second, setAside[index]);
      setAside.erase(setAside.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  AppendLogVelmar("TMultiAccountManagementManager.BuildStructure - Nova contagem: {}", structure.size());
  OnMultiAccountManagementWalletListChange(c_nKindAdded);
  if (setAside.empty()) return;
  std::string line = "TMultiAccountManagementManager.BuildStructure - Carteiras não processadas: ";
  for (const TWalletPosition* follower : setAside) {
    line += fmt::format(" | {}(Signal: {})-{}-{}", follower->WalletID(), follower->CopyFields().SignalWalletID(),
                        follower->GetWalletName(), ToString(follower->WalletType()));
  }
  AppendLogError("{}", line);
}

// The wallets stay with the wallet manager.
void TMultiAccountManagementManager::ClearStructure(const std::string& strFrom) {
  const std::size_t nOldCount = m_dctWallets ? m_dctWallets->size() : 0;
  m_dctWallets.reset();
  AppendLogVelmar("TMultiAccountManagementManager.ClearStructure - nOldCount:{} Called From: {}", nOldCount, strFrom);
}

// The wallet manager calls this before it frees the wallet, so the wallet also leaves the waiting list and any list
// that still holds it: under the master of an earlier signal wallet id, or twice after a build.
void TMultiAccountManagementManager::RemoveWallet(TWalletPosition* a_Wallet) {
  if (!a_Wallet) return;
  std::erase(m_lstWaitingUpdate, a_Wallet);
  if (!m_dctWallets) return;
  bool removed = false;
  const std::int64_t nKey = IsMaster(*a_Wallet) ? a_Wallet->WalletID() : a_Wallet->CopyFields().SignalWalletID();
  if (const auto entry = m_dctWallets->find(nKey); entry != m_dctWallets->end()) {
    if (entry->second.first == a_Wallet) {
      m_dctWallets->erase(entry);
      removed = true;
    } else {
      removed = std::erase(entry->second.second, a_Wallet) > 0;
    }
  }
  for (auto& [nMasterID, entry] : *m_dctWallets) {
    std::erase(entry.second, a_Wallet);
    if (entry.first == a_Wallet) entry.first = nullptr;
  }
  if (removed) OnMultiAccountManagementWalletListChange(c_nKindRemoved);
}

// Status 7 has no name here, and counts as active.
bool TMultiAccountManagementManager::HasWalletFollowerActive(std::int64_t nWalletId) const {
  if (!m_dctWallets) return false;
  const auto entry = m_dctWallets->find(nWalletId);
  if (entry == m_dctWallets->end()) return false;
  return std::ranges::any_of(entry->second.second, [](const TWalletPosition* follower) {
    const TWalletRunStatus status = follower->CopyFields().CopyStatus();
    return status == TWalletRunStatus::wssRunning || status == TWalletRunStatus::wssStarting ||
           status == TWalletRunStatus{7};
  });
}

// Wallet listener.

void TMultiAccountManagementManager::WalletListChange() {
  OnMultiAccountManagementWalletListChange(c_nKindListChanged);
}

void TMultiAccountManagementManager::WalletDefinitionChange(const TAccountDescription& /*a_AccountDesc*/,
                                                            TWalletPosition* a_Wallet, TWalletUpdateType a_UpdateType,
                                                            const IRequestSender* /*Sender*/) {
  const bool bMultiAccount = a_Wallet && a_Wallet->GetIsMAMWallet();
  std::uint8_t kind = c_nKindListChanged;
  switch (a_UpdateType) {
    case TWalletUpdateType::wutCreated:
      if (bMultiAccount) {
        AddWallet(a_Wallet, false);
        ProcessWaitingList(a_Wallet);
        kind = c_nKindAdded;
      }
      break;
    case TWalletUpdateType::wutUpdated:
    case TWalletUpdateType::wutUpdatedLight:
      if (bMultiAccount) {
        WalletUpdated(a_Wallet);
        ProcessWaitingList(a_Wallet);
      }
      kind = c_nKindUpdated;
      break;
    // The wallet manager changes the structure itself, through RemoveWallet.
    case TWalletUpdateType::wutRemoved: kind = c_nKindRemoved; break;
    default: break;
  }
  if (a_UpdateType != TWalletUpdateType::wutUpdatedLight) OnMultiAccountManagementWalletListChange(kind);
}

void TMultiAccountManagementManager::WalletPositionChange(const TAccountDescription&, TWalletPosition*,
                                                          TRoteamentoWalletAsset*) {}

void TMultiAccountManagementManager::WalletStatusChange(const TAccountDescription&, TWalletPosition*) {}

void TMultiAccountManagementManager::OnMultiAccountManagementWalletListChange(std::uint8_t Kind) {
  if (!m_lstSubscribers) return;
  for (auto& item : *m_lstSubscribers) {
    try {
      item.m_pValue->OnMultiAccountManagementWalletListChange(Kind);
    } catch (...) {
      TExceptionObject::SilentException(
          this, fmt::format("TMultiAccountManagementManager.OnMultiAccountManagementWalletListChange:{}",
                            CurrentExceptionMessage()));
      m_lstSubscribers->Remove(item.m_pValue);
    }
  }
}

// Follows.

void TMultiAccountManagementManager::ProcessWaitingList(TWalletPosition* Wallet) {
  if (!Wallet || Wallet->CopyFields().InstanceID() <= 0) return;
  const TAccountDescription master = Wallet->Links().GetMasterDesc();
  const auto waiting =
      m_dctWaitingFollow.find(WaitingFollowKey(master.nCorretoraID, master.strAccountID, Wallet->GetWalletName()));
  if (waiting == m_dctWaitingFollow.end()) return;
  const std::vector<TMAMFollowConfig> configs = std::move(waiting->second);
  m_dctWaitingFollow.erase(waiting);
  for (const TMAMFollowConfig& config : configs) FollowAccount(Wallet, config, false);
}

void TMultiAccountManagementManager::FollowAccount(TWalletPosition* a_Wallet, const TMAMFollowConfig& FollowConfig,
                                                   bool bEdit) {
  if (!a_Wallet) return;
  std::unique_ptr<FollowStrategyRequestRec> request = CreateSimpleStrategy();
  request->dMultiplier = FollowConfig.dQuantity;
  request->bCreate = !bEdit;
  request->nInstanceID = a_Wallet->CopyFields().InstanceID();
  if (bEdit) {
    request->nSignalUserID = a_Wallet->CopyFields().SignalUserID();
    request->nSignalWalletID = a_Wallet->CopyFields().SignalWalletID();
    request->nFollowWalletID = a_Wallet->WalletID();
  } else {
    request->nSignalUserID = a_Wallet->UserID();
    request->nSignalWalletID = a_Wallet->WalletID();
    request->nFollowWalletID = -1;
  }
  const TAccountDescription& follower = FollowConfig.AccountDesc;
  request->nFollowBrokerID = follower.nCorretoraID;
  request->strFollowAccountID = follower.strAccountID;
  request->strFollowSubAccountID = follower.strSubAccountID;
  if (bEdit) return FollowEdit(std::move(request), follower);
  m_Wallets.CopyCommands().SendFollowStrategy(follower, a_Wallet->UserID(), a_Wallet->WalletID(), std::move(request),
                                              true);
}

void TMultiAccountManagementManager::FollowEdit(std::unique_ptr<FollowStrategyRequestRec> WalletFollow,
                                                const TAccountDescription& AccDesc) {
  if (!WalletFollow) return;
  if (NeedPasswordVerification(AccDesc)) {
    TParamRequestPool param;
    param.AccDesc = AccDesc;
    param.wsStrategy = std::move(WalletFollow);
    EnqueueRequest(std::move(param), [this](TParamRequestPool& Param, bool bAuthorized) {
      if (bAuthorized) FollowEdit(std::move(Param.wsStrategy), Param.AccDesc);
    });
    return;
  }
  AppendLogRoteamento("TMultiAccountManagementManager.FollowEdit :  BrokerID={} Conta={} WalletID{}",
                      WalletFollow->nFollowBrokerID, AccDesc.strAccountID, WalletFollow->nSignalWalletID);
  TCorretora* broker = m_Brokers.FindBroker(AccDesc.nCorretoraID);
  std::string strMessage;
  if (broker && broker->CopyRequests().SendFollowEdit(AccDesc, WalletFollow, strMessage)) return;
  // The broker's refusal text is not used: the hub takes the edit instead.
  WalletFollow->nMessageID = GetNextUniqueID();
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendFollowEdit(std::move(*WalletFollow));
}

// No limits, market entries and exits, every market allowed, and the open positions copied.
std::unique_ptr<FollowStrategyRequestRec> TMultiAccountManagementManager::CreateSimpleStrategy() {
  auto request = std::make_unique<FollowStrategyRequestRec>();
  request->nSignalWalletID = -1;
  request->pcCurrency = 1;
  request->dDailyLossLimit = -1.0;
  request->dMonthlyLossLimit = -1.0;
  request->dDailyGainLimit = -1.0;
  request->dDailyDrawdown = -1.0;
  request->dMonthlyDrawdown = -1.0;
  request->dFinancialTotal = 1'000'000'000.0;
  request->dMarginFutures = 1'000'000'000.0;
  request->dMarginSpot = 1'000'000'000.0;
  request->dOptionsLimit = 1'000'000'000.0;
  request->dMultiplier = 0;
  request->bAllowSpot = true;
  request->bAllowFuture = true;
  request->bAllowOptions = true;
  request->bAllowOptionSell = true;
  request->cosEntryStrategy = TCopyOrderStrategy::cosMarket;
  request->dEntrySpread = 0;
  request->nEntrySpreadTimer = 0;
  request->cosOutStrategy = TCopyOrderStrategy::cosMarket;
  request->dOutSpread = 0;
  request->nOutSpreadTimer = 0;
  request->dtStartOperation = 0;
  request->dtEndOperation = 0;
  request->bCopyWhenFollow = true;
  request->bFollowInverted = false;
  request->bPlayOnFollow = false;
  return request;
}

// The routing-password gate.

bool TMultiAccountManagementManager::NeedPasswordVerification(const TAccountDescription& AccDesc) const {
  return m_RoutingPassword.Password().empty() && NeedsRoutingPassword(m_Brokers, AccDesc);
}

// A final answer (the password is needed and not at hand) drops the request; a pending one keeps it for the outcome.
void TMultiAccountManagementManager::EnqueueRequest(TParamRequestPool rpParam, TRequestProcedure Request) {
  const std::uint8_t outcome = m_RoutingPassword.GetSenhaMD5(nullptr, rpParam.AccDesc, false, {}, 0);
  if (outcome != 0) return Request(rpParam, false);
  m_lstRequestPool.push_back({std::move(rpParam), std::move(Request)});
}

void TMultiAccountManagementManager::AuthResult(std::uint8_t Result, const std::string& /*Password*/) {
  // The requests that wait now: one that a procedure queues again waits for the next result.
  std::deque<TProcedureRequestPool> pool = std::exchange(m_lstRequestPool, {});
  for (TProcedureRequestPool& waiting : pool) {
    const bool bAuthorized = Result == 0 && !m_RoutingPassword.Password().empty();
    waiting.rpProcedure(waiting.rpParam, bAuthorized);
  }
}

}  // namespace velmar
