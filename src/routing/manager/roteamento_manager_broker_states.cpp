// Broker states, routing logins, broker descriptions and account lists, as the routing server reports them.

#include <algorithm>
#include <exception>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/routing_feed.h"
#include "model/routing/krovan_messages.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nAccountBatchTargetNs = 100'000'000;
constexpr int c_nSignalsPerWakeUp = 50;
// Fewer definitions than this in all are taken at once.
constexpr std::int64_t c_nAccountsTakenAtOnce = 10;
constexpr std::size_t c_nProgressListSize = 1000;

std::string_view AuthTypeName(TLoginKind kind) {
  switch (Ord(kind)) {
    case 0: return "atSingle";
    case 1: return "atEdge";
    default: return "Unknown";
  }
}

}  // namespace

// Service states.

bool TRoteamentoManager::ApplyBrokerState(TCorretora* Corretora, std::string_view strText, TBrokerConnectionState State,
                                          const TBrokerStateChange& change) {
  if (!Corretora || !change.Record(*Corretora)) return false;
  AppendLogRoteamento("{}{} ConnectionState={}", strText, Corretora->CorretoraID(), ToString(State));
  m_Subscribers.NotifyBrokerConnectionStateChange(Corretora, change.Service, change.Current(*Corretora));
  return true;
}

// A missing broker is created only when the state is not a disconnection: a disconnection of nothing changes
// nothing.
TCorretora* TRoteamentoManager::BrokerOfState(std::int32_t nBrokerID, TBrokerConnectionState State) {
  return State == TBrokerConnectionState::hcsDisconnected ? FindBroker(nBrokerID) : FindOrCreateBroker(nBrokerID);
}

void TRoteamentoManager::ProcessBrokerState(TMessage& Message) {
  const auto state = Message.Take<KrovanConnectionStateRec>();
  TCorretora* broker = BrokerOfState(state.nBrokerID, state.State);
  // A protocol version of its own is a change too.
  ApplyBrokerState(broker, "TRoteamentoManager.ProcessBrokerState : BrokerID=", state.State,
                   {TBrokerConnectionService::csKrovan,
                    [&](TCorretora& c) { return c.ChangeConnectionState(state.State, state.nVersion); },
                    [](const TCorretora& c) { return c.ConnectionState(); }});
  // What waited for the accounts' risk definitions goes with the connection that was to bring them.
  if (state.State == TBrokerConnectionState::hcsDisconnected) {
    m_SubAccounts.ClearPendingRiskMargemByBroker(state.nBrokerID);
    m_SubAccounts.ClearPendingRiskZeroingByBroker(state.nBrokerID);
  }
}

void TRoteamentoManager::ProcessBrokerStrategyState(TMessage& Message) {
  const auto state = Message.Take<KrovanConnectionStateRec>();
  ApplyBrokerState(BrokerOfState(state.nBrokerID, state.State),
                   "TRoteamentoManager.ProcessBrokerStrategyState : BrokerID=", state.State,
                   {TBrokerConnectionService::csBrenic, [&](TCorretora& c) { return c.ChangeBrenicState(state.State); },
                    [](const TCorretora& c) { return c.BrenicState(); }});
}

void TRoteamentoManager::ProcessBrokerAlgoState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  ApplyBrokerState(BrokerOfState(nBrokerID, State), "TRoteamentoManager.ProcessBrokerAlgoState : BrokerID=", State,
                   {TBrokerConnectionService::csDumbar, [&](TCorretora& c) { return c.ChangeDumbarState(State); },
                    [](const TCorretora& c) { return c.DumbarState(); }});
}

void TRoteamentoManager::ProcessBrokerBackofficeState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  ApplyBrokerState(
      BrokerOfState(nBrokerID, State), "TRoteamentoManager.ProcessBrokerBackofficeState : BrokerID=", State,
      {TBrokerConnectionService::csBackOffice, [&](TCorretora& c) { return c.ChangeBackOfficeState(State); },
       [](const TCorretora& c) { return c.BackOfficeState(); }});
}

void TRoteamentoManager::ProcessBrokerWalletState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  ApplyBrokerState(BrokerOfState(nBrokerID, State), "TRoteamentoManager.ProcessBrokerWalletState : BrokerID=", State,
                   {TBrokerConnectionService::csWallet, [&](TCorretora& c) { return c.ChangeWalletState(State); },
                    [](const TCorretora& c) { return c.WalletState(); }});
}

// A copy-service instance is made for any state but a disconnection.
void TRoteamentoManager::ProcessBrokerCopyState(TMessage& Message) {
  const auto [nInstanceID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  TWalletInstance* instance =
      GetWalletManager()->GetInstanceInfo(nInstanceID, State != TBrokerConnectionState::hcsDisconnected);
  if (instance && instance->ChangeCopyState(State)) {
    AppendLogRoteamento("TRoteamentoManager.ProcessBrokerCopyState : InstanceID={} ConnectionState={}", nInstanceID,
                        ToString(State));
  }
}

void TRoteamentoManager::ProcessBrokerSarvellState(TMessage& Message) {
  const auto [nUnused, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  if (!GetWalletManager()->ChangeSarvellState(State)) return;
  AppendLogRoteamento("TRoteamentoManager.ProcessBrokerSarvellState : ConnectionState={}", ToString(State));
  m_Subscribers.NotifySarvellConnectionStateChange(State);
}

void TRoteamentoManager::ProcessBrokerScreenerState(TMessage&) {}

// Routing logins.

void TRoteamentoManager::ProcessAuthResult(TMessage& Message) {
  const auto [nBrokerID, AuthType, LoginResult] = Message.Take<std::int32_t, TLoginKind, TAuthResult>();
  TCorretora* broker = FindOrCreateBroker(nBrokerID);
  AppendLogRoteamento("TRoteamentoManager.ProcessAuthResult : BrokerID={} AuthType={} LoginResult={}", nBrokerID,
                      AuthTypeName(AuthType), ToString(LoginResult));
  if (!broker) return;
  // Types 1 and 2 are results of the routing password; an unknown type is taken for both.
  const bool bLogin = AuthType == TLoginKind::lkLogin;
  if (!bLogin) AuthPassword(*broker, LoginResult);
  if (AuthType != TLoginKind::lkRotPass && AuthType != TLoginKind::lkCarLogin) AuthLogin(*broker, Ord(LoginResult));
}

void TRoteamentoManager::AuthLogin(TCorretora& Corretora, std::uint8_t LoginResult) {
  switch (static_cast<TAuthResult>(LoginResult)) {
    case TAuthResult::arSuccess:
      if (!Corretora.GetPositionRequested()) Corretora.SubscribePositions();
      Corretora.SubscribeBackOffice();
      if (m_PasswordState.PendingValidatePassword()) ValidatePassword(m_PasswordState.Password(), true);
      break;
    case TAuthResult::arLoginInvalid:
      Corretora.SetPositionRequested(false);
      if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoRemoveHistoryRequest(Corretora.CorretoraID(), "");
      SafePostMessage(m_Window.Handle(), WM_ROT_REMOVE_INVALID_ACCOUNTS, Corretora.CorretoraID());
      AppendLogError("TRoteamentoManager.AuthLogin : BrokerID={} LoginResult=LoginInvalid", Corretora.CorretoraID());
      break;
    default: break;
  }
}

// Broker registration.

bool TRoteamentoManager::SingleBroker() const { return m_dctCorretora.Count() == 1; }

// Broker descriptions.

void TRoteamentoManager::ProcessBrokerDescription(TMessage& Message) {
  auto [nBrokerID, Description] = Message.Take<std::int32_t, BrokerDesc>();
  TCorretora* broker = FindOrCreateBroker(nBrokerID);
  if (!broker) return;
  AppendLogRoteamento("TRoteamentoManager.ProcessBrokerDescription : Corretora={} CorretoraID={}", broker->Nome(),
                      nBrokerID);
  if (broker->UpdateBrokerDefinition(Description)) m_Subscribers.NotifyBrokerChanged(broker);
  RefreshSimulationMode();
}

void TRoteamentoManager::AddBroker(std::int32_t nCorretoraID, std::unique_ptr<TCorretora> Corretora) {
  if (!Corretora || m_dctCorretora.ContainsKey(nCorretoraID)) return;
  TCorretora& broker = *m_dctCorretora.Add(nCorretoraID, std::move(Corretora));
  if (IsCriptoBroker(nCorretoraID)) SubscribeCriptoSecurityList(GetBolsaByBrokerID(nCorretoraID, true));
  if (m_bHasDoneAfterCreate) broker.PopulateDictionaryWithLoadedAccountsFromFile();
}

void TRoteamentoManager::RemoveBroker(std::int32_t nCorretoraID) {
  if (!m_dctCorretora.ContainsKey(nCorretoraID)) return;
  if (const std::unique_ptr<TCorretora>* broker = m_dctCorretora.Find(nCorretoraID)) {
    for (const auto& account : (*broker)->AccountItems().Values()) ForgetAccountToRecalc(account.get());
  }
  m_dctCorretora.RemoveStable(nCorretoraID);
}

void TRoteamentoManager::UpdateShowBackoffice() {
  m_bShowBackoffice = std::ranges::any_of(m_dctCorretora.Values(), [](const std::unique_ptr<TCorretora>& broker) {
    return broker->HasNotas() || broker->HasExtratoCC() || broker->HasBalance() || broker->HasProventos() ||
           broker->HasRelCorretagem();
  });
}

// Account lists.

void TRoteamentoManager::ForgetAccountToRecalc(const TRoteamentoAccount* Account) {
  if (m_dctToRecalcAndNotify && Account) m_dctToRecalcAndNotify->erase(Account);
}

bool TRoteamentoManager::IsWaitingToRecalc(const TRoteamentoAccount* Account) const {
  return m_dctToRecalcAndNotify && Account && m_dctToRecalcAndNotify->contains(Account);
}

void TRoteamentoManager::StampToRecalc(const TRoteamentoAccount* Account) {
  if (!m_dctToRecalcAndNotify) {
    m_dctToRecalcAndNotify = std::make_unique<std::unordered_map<const TRoteamentoAccount*, std::int64_t>>();
  }
  (*m_dctToRecalcAndNotify)[Account] = GetNanoTickCount();
}

void TRoteamentoManager::ProcessAccountList(TMessage& Message) {
  const TStopwatch watch;
  auto [nBrokerID, lstAccounts] = Message.Take<std::int32_t, std::vector<AccountDesc>>();
  const auto count = static_cast<std::int64_t>(lstAccounts.size());
  if (m_dctAccountHistory.IsEmpty() && count > 0) SafePostMessage(m_Window.Handle(), WM_ROT_ACCOUNT_LIST);
  AppendLogPerformance(
      fmt::format("TRoteamentoManager.ProcessAccountList: TotalCount={} BrokerID={}", count, nBrokerID),
      PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
  m_nAccountListTotal += count;
  if (lstAccounts.size() >= c_nProgressListSize) m_bShowAccountsProgress = true;
  if (std::vector<AccountDesc>* pending = m_dctAccountHistory.Find(nBrokerID)) {
    pending->reserve(pending->size() + lstAccounts.size() + 100);
    std::ranges::move(lstAccounts, std::back_inserter(*pending));
  } else {
    m_dctAccountHistory.Add(nBrokerID, std::move(lstAccounts));
  }
  m_bHeavyLoading = m_nAccountListTotal > 0 && m_bShowAccountsProgress;
  if (m_nAccountListTotal < c_nAccountsTakenAtOnce) {
    TMessage next(WM_ROT_ACCOUNT_LIST);
    ProcessAccounts(next);
  }
  // Stored groups take in the members that now exist.
  LoadGroupAccounts();
  AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessAccountList: RemainingCount={} BrokerID={}",
                                   m_nAccountListTotal, nBrokerID),
                       PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
}

std::vector<AccountDesc> TRoteamentoManager::TakeAccountBatch(std::int32_t& nBrokerID, bool& bLastBatch) {
  const auto& [brokerID, pending] = m_dctAccountHistory.At(0);
  nBrokerID = brokerID;
  const auto size = static_cast<std::size_t>(Round(m_dProcessAccMultiplier * 1000));
  bLastBatch = size >= pending.size();
  if (bLastBatch) return std::move(*m_dctAccountHistory.Remove(nBrokerID));
  m_bHeavyLoading = true;
  std::vector<AccountDesc>& stored = *m_dctAccountHistory.Find(nBrokerID);
  // The tail of the stored list, last first.
  std::vector<AccountDesc> batch;
  batch.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    batch.push_back(std::move(stored.back()));
    stored.pop_back();
  }
  return batch;
}

void TRoteamentoManager::ProcessAccounts(TMessage&) {
  const TStopwatch watch;
  if (m_dctAccountHistory.IsEmpty()) return;
  try {
    std::int32_t nBrokerID = 0;
    bool bLastBatch = false;
    const std::vector<AccountDesc> batch = TakeAccountBatch(nBrokerID, bLastBatch);
    TCorretora* broker = FindOrCreateBroker(nBrokerID);
    m_nAccountListProcessed += static_cast<std::int64_t>(batch.size());
    bool changed = false;
    if (broker) {
      broker->SetCanEraseAcc(false);
      std::string message;
      changed = broker->UpdateAccountList(batch, message);
      NoteMarketsOfAccounts(*broker, batch);
    }
    if (!m_dctAccountHistory.IsEmpty()) SafePostMessage(m_Window.Handle(), WM_ROT_ACCOUNT_LIST);
    if (bLastBatch) {
      FinishAccountList(broker, changed, watch);
    } else {
      AdaptAccountBatch(watch.ElapsedNanos());
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, std::string("TRoteamentoManager.ProcessAccounts : ") + error.what());
    SafePostMessage(m_Window.Handle(), WM_ROT_ACCOUNT_LIST);
  }
}

void TRoteamentoManager::NoteMarketsOfAccounts(const TCorretora& Corretora, const std::vector<AccountDesc>& batch) {
  for (const AccountDesc& account : batch) {
    if (account.lstAllowExchange.empty() || Corretora.IsTest()) continue;
    if (!m_bHasFutures) m_bHasFutures = account.HasFutures();
    if (!m_bHasOptions) m_bHasOptions = account.HasOptions();
  }
}

// Accounts that are neither valid nor pending go, and leave the recalculation set first. With bMarkValid the valid
// accounts that were never asked for their data become askable.
std::size_t TRoteamentoManager::RemoveAccountsOf(TCorretora& Corretora, bool bMarkValid) {
  std::vector<std::string> invalid;
  bool first = true;
  for (const auto& [id, account] : Corretora.AccountItems()) {
    if (account->IsPending()) continue;
    if (!account->IsValid()) {
      invalid.push_back(id);
    } else if (bMarkValid && !account->CanRequestData()) {
      account->SetCanRequestData(true);
      if (Corretora.RequestAccountData(*account, first, true)) first = false;
      Corretora.RequestAccountBrenicData(*account);
    }
  }
  for (const std::string& id : invalid) {
    if (const std::unique_ptr<TRoteamentoAccount>* account = Corretora.AccountItems().Find(id)) {
      ForgetAccountToRecalc(account->get());
    }
    Corretora.RemoveAccountByID(id);
  }
  return invalid.size();
}

void TRoteamentoManager::FinishAccountList(TCorretora* Corretora, bool bChanged, const TStopwatch& watch) {
  std::size_t invalid = 0;
  if (Corretora) {
    invalid = RemoveAccountsOf(*Corretora, true);
    bChanged = bChanged || invalid > 0;
    if (bChanged) {
      m_Subscribers.NotifyBrokerAccountListChanged(Corretora, bChanged);
      LoadGroupAccounts();
    }
  }
  if (m_bHeavyLoading) {
    if (TBaseDataLoader* loader = DataLoader()) loader->RefreshCotations();
  }
  m_bHeavyLoading = false;
  UpdateHasOfficeOrManagerAccount();
  AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessAccounts: Last={}/{} Invalid={} Changed={}",
                                   m_nAccountListProcessed, m_nAccountListTotal, invalid, BoolToLogText(bChanged)),
                       PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
  m_nAccountListProcessed = 0;
  m_nAccountListTotal = 0;
  if (Corretora) RequeuePendingByBroker(Corretora->CorretoraID());
  if (m_Settings) m_Settings->RefreshTickerConfig();
  m_dProcessAccMultiplier = 1;
  m_dAccumulatedError = 0;
}

// Aims the next batch at 100 ms: the multiplier follows the error of this batch and, more slowly, the error so far.
void TRoteamentoManager::AdaptAccountBatch(std::int64_t nElapsedNs) {
  AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessAccounts: Ongoing : {}/{} [Mult: {}]",
                                   m_nAccountListProcessed, m_nAccountListTotal, FloatToStr(m_dProcessAccMultiplier)),
                       PerformanceLogType::pltRoteamento, nElapsedNs);
  const double r = static_cast<double>(c_nAccountBatchTargetNs - nElapsedNs) / c_nAccountBatchTargetNs;
  m_dAccumulatedError += r;
  if (m_dAccumulatedError < -2) m_dAccumulatedError = -2;
  if (m_dAccumulatedError >= 2) m_dAccumulatedError = 2;
  m_dProcessAccMultiplier += 0.2 * r + 0.02 * m_dAccumulatedError;
  if (m_dProcessAccMultiplier < 0.2) m_dProcessAccMultiplier = 0.2;
  if (m_dProcessAccMultiplier >= 2) m_dProcessAccMultiplier = 2;
}

void TRoteamentoManager::RemoveInvalidAccounts(TMessage& Message) {
  const auto nBrokerID = Message.Take<std::int32_t>();
  TCorretora* broker = FindBroker(nBrokerID);
  if (!broker) return;
  const bool bPendingList = m_dctAccountHistory.ContainsKey(nBrokerID);
  if (m_bHeavyLoading || bPendingList) {
    SafePostMessage(m_Window.Handle(), WM_ROT_REMOVE_INVALID_ACCOUNTS, nBrokerID);
    AppendLogRotOptional(
        "TRoteamentoManager.RemoveInvalidAccounts : Reagendado pois lista de contas ainda esta sendo processada "
        "BrokerID={} HeavyLoading={} PendingList={}",
        nBrokerID, BoolToLogText(m_bHeavyLoading), BoolToLogText(bPendingList));
    return;
  }
  const std::size_t invalid = RemoveAccountsOf(*broker, false);
  if (invalid == 0) return;
  m_Subscribers.NotifyBrokerAccountListChanged(broker, true);
  LoadGroupAccounts();
  AppendLogRoteamento("TRoteamentoManager.RemoveInvalidAccounts : BrokerID={} Invalid={}", nBrokerID, invalid);
}

// Account descriptions.

void TRoteamentoManager::ProcessRoteamentoSignal(TMessage&) {
  for (int i = 0; i < c_nSignalsPerWakeUp; ++i) {
    std::optional<TRoteamentoSignal> signal = m_HandOver.m_mhSignal.Get();
    if (!signal) break;
    if (auto* description = std::get_if<TAccountDescSignal>(&*signal)) {
      ProcessAccountDescription(std::move(*description));
    } else if (auto* positions = std::get_if<TPositionFullSignal>(&*signal)) {
      positions->Positions.ResultType = positions->ResultType;
      ProcessAccountPositionFull(std::move(positions->Positions));
    }
  }
  m_HandOver.m_mhSignal.Resend(0);
}

void TRoteamentoManager::ProcessAccountDescription(TAccountDescSignal&& Signal) {
  const std::int32_t nBrokerID = Signal.nBrokerID;
  const AccountDesc& description = Signal.Account;
  TCorretora* broker = FindOrCreateBroker(nBrokerID);
  bool changed = false;
  GuardedSilent(fmt::format("TRoteamentoManager.ProcessAccountDescription: BrokerID={} bValid={}", nBrokerID,
                            description.bValid ? 1 : 0),
                [&] {
                  if (!broker) return;
                  // The account may be freed by what follows: it leaves the set first, and comes back only if it
                  // still exists.
                  const TRoteamentoAccount* before = broker->GetAccountByID(description.strContaID, false, "");
                  const bool bWaiting = IsWaitingToRecalc(before);
                  ForgetAccountToRecalc(before);
                  changed = broker->UpdateAccountDefinition(&description);
                  if (!changed) changed = broker->CleanAccountList(&description);
                  const TRoteamentoAccount* after = broker->GetAccountByID(description.strContaID, false, "");
                  if (bWaiting && after) StampToRecalc(after);
                  broker->SetCanEraseAcc(false);
                  UpdateHasOfficeOrManagerAccount();
                });
  RequeuePendingByBroker(nBrokerID);
  if (!changed) return;
  if (m_Settings) m_Settings->RefreshTickerConfig();
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(description.strContaID, false, "") : nullptr;
  m_Subscribers.NotifyAccountChange(account ? broker : nullptr, account);
}

}  // namespace velmar
