// Broker states, routing logins, broker descriptions and account lists, as the routing server reports them.
#include "routing/manager/routing_broker_states.h"

#include <algorithm>
#include <exception>

#include "core/guarded.h"
#include "core/message_handlers.h"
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
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nAccountBatchTargetNs = 100'000'000;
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

TRoutingBrokerStates::TMessageHandler TRoutingBrokerStates::FindBrokerStateHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerState},
      {WM_OCO_STRATEGY_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerStrategyState},
      {WM_DUMBAR_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerAlgoState},
      {WM_BACKOFFICE_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerBackofficeState},
      {WM_WALLET_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerWalletState},
      {WM_COPY_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerCopyState},
      {WM_SARVELL_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerSarvellState},
      {WM_SCREENER_CONNECTION_STATE, &TRoutingBrokerStates::ProcessBrokerScreenerState},
      {WM_KROVAN_AUTH_RESULT, &TRoutingBrokerStates::ProcessAuthResult},
      {WM_KROVAN_BROKER_DESC, &TRoutingBrokerStates::ProcessBrokerDescription},
      {WM_KROVAN_ACCOUNT_LIST, &TRoutingBrokerStates::ProcessAccountList},
      {WM_ROT_ACCOUNT_LIST, &TRoutingBrokerStates::ProcessAccounts},
      {WM_ROT_REMOVE_INVALID_ACCOUNTS, &TRoutingBrokerStates::RemoveInvalidAccounts},
  };
  return FindHandler(c_arHandlers, id);
}

// Service states.

bool TRoutingBrokerStates::ApplyBrokerState(TCorretora* Corretora, std::string_view strText,
                                            TBrokerConnectionState State, const TBrokerStateChange& change) {
  if (!Corretora || !change.Record(*Corretora)) return false;
  AppendLogRoteamento("{}{} ConnectionState={}", strText, Corretora->CorretoraID(), ToString(State));
  m_Manager.Subscribers().NotifyBrokerConnectionStateChange(Corretora, change.Service, change.Current(*Corretora));
  return true;
}

// A missing broker is created only when the state is not a disconnection: a disconnection of nothing changes
// nothing.
TCorretora* TRoutingBrokerStates::BrokerOfState(std::int32_t nBrokerID, TBrokerConnectionState State) {
  return State == TBrokerConnectionState::hcsDisconnected ? m_Manager.Brokers().FindBroker(nBrokerID)
                                                          : m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
}

void TRoutingBrokerStates::ProcessBrokerState(TMessage& Message) {
  const auto state = Message.Take<KrovanConnectionStateRec>();
  TCorretora* broker = BrokerOfState(state.nBrokerID, state.State);
  // A protocol version of its own is a change too.
  ApplyBrokerState(broker, "TRoteamentoManager.ProcessBrokerState : BrokerID=", state.State,
                   {TBrokerConnectionService::csKrovan,
                    [&](TCorretora& c) { return c.ServiceState().ChangeConnectionState(state.State, state.nVersion); },
                    [](const TCorretora& c) { return c.ServiceState().ConnectionState(); }});
  // What waited for the accounts' risk definitions goes with the connection that was to bring them.
  if (state.State == TBrokerConnectionState::hcsDisconnected) {
    m_Manager.SubAccounts().ClearPendingRiskMargemByBroker(state.nBrokerID);
    m_Manager.SubAccounts().ClearPendingRiskZeroingByBroker(state.nBrokerID);
  }
}

void TRoutingBrokerStates::ProcessBrokerStrategyState(TMessage& Message) {
  const auto state = Message.Take<KrovanConnectionStateRec>();
  ApplyBrokerState(BrokerOfState(state.nBrokerID, state.State),
                   "TRoteamentoManager.ProcessBrokerStrategyState : BrokerID=", state.State,
                   {TBrokerConnectionService::csBrenic,
                    [&](TCorretora& c) { return c.ServiceState().ChangeBrenicState(state.State); },
                    [](const TCorretora& c) { return c.ServiceState().BrenicState(); }});
}

void TRoutingBrokerStates::ProcessBrokerAlgoState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  ApplyBrokerState(
      BrokerOfState(nBrokerID, State), "TRoteamentoManager.ProcessBrokerAlgoState : BrokerID=", State,
      {TBrokerConnectionService::csDumbar, [&](TCorretora& c) { return c.ServiceState().ChangeDumbarState(State); },
       [](const TCorretora& c) { return c.ServiceState().DumbarState(); }});
}

void TRoutingBrokerStates::ProcessBrokerBackofficeState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  ApplyBrokerState(BrokerOfState(nBrokerID, State),
                   "TRoteamentoManager.ProcessBrokerBackofficeState : BrokerID=", State,
                   {TBrokerConnectionService::csBackOffice,
                    [&](TCorretora& c) { return c.ServiceState().ChangeBackOfficeState(State); },
                    [](const TCorretora& c) { return c.ServiceState().BackOfficeState(); }});
}

void TRoutingBrokerStates::ProcessBrokerWalletState(TMessage& Message) {
  const auto [nBrokerID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  ApplyBrokerState(
      BrokerOfState(nBrokerID, State), "TRoteamentoManager.ProcessBrokerWalletState : BrokerID=", State,
      {TBrokerConnectionService::csWallet, [&](TCorretora& c) { return c.ServiceState().ChangeWalletState(State); },
       [](const TCorretora& c) { return c.ServiceState().WalletState(); }});
}

// A copy-service instance is made for any state but a disconnection.
void TRoutingBrokerStates::ProcessBrokerCopyState(TMessage& Message) {
  const auto [nInstanceID, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  TWalletInstance* instance = m_Manager.GetWalletManager()->CopyQueries().GetInstanceInfo(
      nInstanceID, State != TBrokerConnectionState::hcsDisconnected);
  if (instance && instance->ChangeCopyState(State)) {
    AppendLogRoteamento("TRoteamentoManager.ProcessBrokerCopyState : InstanceID={} ConnectionState={}", nInstanceID,
                        ToString(State));
  }
}

void TRoutingBrokerStates::ProcessBrokerSarvellState(TMessage& Message) {
  const auto [nUnused, State] = Message.Take<std::int32_t, TBrokerConnectionState>();
  if (!m_Manager.GetWalletManager()->ChangeSarvellState(State)) return;
  AppendLogRoteamento("TRoteamentoManager.ProcessBrokerSarvellState : ConnectionState={}", ToString(State));
  m_Manager.Subscribers().NotifySarvellConnectionStateChange(State);
}

void TRoutingBrokerStates::ProcessBrokerScreenerState(TMessage&) {}

// Routing logins.

void TRoutingBrokerStates::ProcessAuthResult(TMessage& Message) {
  const auto [nBrokerID, AuthType, LoginResult] = Message.Take<std::int32_t, TLoginKind, TAuthResult>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  AppendLogRoteamento("TRoteamentoManager.ProcessAuthResult : BrokerID={} AuthType={} LoginResult={}", nBrokerID,
                      AuthTypeName(AuthType), ToString(LoginResult));
  if (!broker) return;
  // Types 1 and 2 are results of the routing password; an unknown type is taken for both.
  const bool bLogin = AuthType == TLoginKind::lkLogin;
  if (!bLogin) m_Manager.RoutingPassword().AuthPassword(*broker, LoginResult);
  if (AuthType != TLoginKind::lkRotPass && AuthType != TLoginKind::lkCarLogin) AuthLogin(*broker, Ord(LoginResult));
}

void TRoutingBrokerStates::AuthLogin(TCorretora& Corretora, std::uint8_t LoginResult) {
  switch (static_cast<TAuthResult>(LoginResult)) {
    case TAuthResult::arSuccess:
      if (!Corretora.PositionSubscriptions().GetPositionRequested())
        Corretora.PositionSubscriptions().SubscribePositions();
      Corretora.DataRequests().SubscribeBackOffice();
      if (m_Manager.RoutingPassword().State().PendingValidatePassword())
        m_Manager.RoutingPassword().ValidatePassword(m_Manager.RoutingPassword().State().Password(), true);
      break;
    case TAuthResult::arLoginInvalid:
      Corretora.PositionSubscriptions().SetPositionRequested(false);
      if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoRemoveHistoryRequest(Corretora.CorretoraID(), "");
      SafePostMessage(m_Manager.GetHandle(), WM_ROT_REMOVE_INVALID_ACCOUNTS, Corretora.CorretoraID());
      AppendLogError("TRoteamentoManager.AuthLogin : BrokerID={} LoginResult=LoginInvalid", Corretora.CorretoraID());
      break;
    default: break;
  }
}

// Broker descriptions.

void TRoutingBrokerStates::ProcessBrokerDescription(TMessage& Message) {
  auto [nBrokerID, Description] = Message.Take<std::int32_t, BrokerDesc>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  if (!broker) return;
  AppendLogRoteamento("TRoteamentoManager.ProcessBrokerDescription : Corretora={} CorretoraID={}", broker->Nome(),
                      nBrokerID);
  if (broker->UpdateBrokerDefinition(Description)) m_Manager.Subscribers().NotifyBrokerChanged(broker);
  m_Manager.Simulation().RefreshSimulationMode();
}

void TRoutingBrokerStates::UpdateShowBackoffice() {
  m_bShowBackoffice =
      std::ranges::any_of(m_Manager.Brokers().CorretoraItems().Values(), [](const std::unique_ptr<TCorretora>& broker) {
        return broker->Definition().HasNotas() || broker->Definition().HasExtratoCC() ||
               broker->Definition().HasBalance() || broker->Definition().HasProventos() ||
               broker->Definition().HasRelCorretagem();
      });
}

// Account lists.

void TRoutingBrokerStates::ProcessAccountList(TMessage& Message) {
  const TStopwatch watch;
  auto [nBrokerID, lstAccounts] = Message.Take<std::int32_t, std::vector<AccountDesc>>();
  const auto count = static_cast<std::int64_t>(lstAccounts.size());
  if (m_dctAccountHistory.IsEmpty() && count > 0) SafePostMessage(m_Manager.GetHandle(), WM_ROT_ACCOUNT_LIST);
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
  m_Manager.AccountGroups().LoadGroupAccounts();
  AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessAccountList: RemainingCount={} BrokerID={}",
                                   m_nAccountListTotal, nBrokerID),
                       PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
}

std::vector<AccountDesc> TRoutingBrokerStates::TakeAccountBatch(std::int32_t& nBrokerID, bool& bLastBatch) {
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

void TRoutingBrokerStates::ProcessAccounts(TMessage&) {
  const TStopwatch watch;
  if (m_dctAccountHistory.IsEmpty()) return;
  try {
    std::int32_t nBrokerID = 0;
    bool bLastBatch = false;
    const std::vector<AccountDesc> batch = TakeAccountBatch(nBrokerID, bLastBatch);
    TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
    m_nAccountListProcessed += static_cast<std::int64_t>(batch.size());
    bool changed = false;
    if (broker) {
      broker->Accounts().SetCanEraseAcc(false);
      std::string message;
      changed = broker->Accounts().UpdateAccountList(batch, message);
      NoteMarketsOfAccounts(*broker, batch);
    }
    if (!m_dctAccountHistory.IsEmpty()) SafePostMessage(m_Manager.GetHandle(), WM_ROT_ACCOUNT_LIST);
    if (bLastBatch) {
      FinishAccountList(broker, changed, watch);
    } else {
      AdaptAccountBatch(watch.ElapsedNanos());
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(&m_Manager, std::string("TRoteamentoManager.ProcessAccounts : ") + error.what());
    SafePostMessage(m_Manager.GetHandle(), WM_ROT_ACCOUNT_LIST);
  }
}

void TRoutingBrokerStates::NoteMarketsOfAccounts(const TCorretora& Corretora, const std::vector<AccountDesc>& batch) {
  for (const AccountDesc& account : batch) {
    if (account.lstAllowExchange.empty() || Corretora.IsTest()) continue;
    if (!m_bHasFutures) m_bHasFutures = account.HasFutures();
    if (!m_bHasOptions) m_bHasOptions = account.HasOptions();
  }
}

// Accounts that are neither valid nor pending go, and leave the recalculation set first. With bMarkValid the valid
// accounts that were never asked for their data become askable.
std::size_t TRoutingBrokerStates::RemoveAccountsOf(TCorretora& Corretora, bool bMarkValid) {
  std::vector<std::string> invalid;
  bool first = true;
  for (const auto& [id, account] : Corretora.Accounts().AccountItems()) {
    if (account->RequestState().IsPending()) continue;
    if (!account->RequestState().IsValid()) {
      invalid.push_back(id);
    } else if (bMarkValid && !account->RequestState().CanRequestData()) {
      account->RequestState().SetCanRequestData(true);
      if (Corretora.DataRequests().RequestAccountData(*account, first, true)) first = false;
      Corretora.DataRequests().RequestAccountBrenicData(*account);
    }
  }
  for (const std::string& id : invalid) {
    if (const std::unique_ptr<TRoteamentoAccount>* account = Corretora.Accounts().AccountItems().Find(id)) {
      m_Manager.PositionIntake().ForgetAccountToRecalc(account->get());
    }
    Corretora.Accounts().RemoveAccountByID(id);
  }
  return invalid.size();
}

void TRoutingBrokerStates::FinishAccountList(TCorretora* Corretora, bool bChanged, const TStopwatch& watch) {
  std::size_t invalid = 0;
  if (Corretora) {
    invalid = RemoveAccountsOf(*Corretora, true);
    bChanged = bChanged || invalid > 0;
    if (bChanged) {
      m_Manager.Subscribers().NotifyBrokerAccountListChanged(Corretora, bChanged);
      m_Manager.AccountGroups().LoadGroupAccounts();
    }
  }
  if (m_bHeavyLoading) {
    if (TBaseDataLoader* loader = m_Manager.DataLoader()) loader->RefreshCotations();
  }
  m_bHeavyLoading = false;
  m_Manager.Queries().UpdateHasOfficeOrManagerAccount();
  AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessAccounts: Last={}/{} Invalid={} Changed={}",
                                   m_nAccountListProcessed, m_nAccountListTotal, invalid, BoolToLogText(bChanged)),
                       PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
  m_nAccountListProcessed = 0;
  m_nAccountListTotal = 0;
  if (Corretora) m_Manager.ParkedReplay().RequeuePendingByBroker(Corretora->CorretoraID());
  if (TRotConfigManager* settings = m_Manager.Settings()) settings->Tickers().RefreshTickerConfig();
  m_dProcessAccMultiplier = 1;
  m_dAccumulatedError = 0;
}

// Aims the next batch at 100 ms: the multiplier follows the error of this batch and, more slowly, the error so far.
void TRoutingBrokerStates::AdaptAccountBatch(std::int64_t nElapsedNs) {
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

void TRoutingBrokerStates::RemoveInvalidAccounts(TMessage& Message) {
  const auto nBrokerID = Message.Take<std::int32_t>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return;
  const bool bPendingList = m_dctAccountHistory.ContainsKey(nBrokerID);
  if (m_bHeavyLoading || bPendingList) {
    SafePostMessage(m_Manager.GetHandle(), WM_ROT_REMOVE_INVALID_ACCOUNTS, nBrokerID);
    AppendLogRotOptional(
        "TRoteamentoManager.RemoveInvalidAccounts : Reagendado pois lista de contas ainda esta sendo processada "
        "BrokerID={} HeavyLoading={} PendingList={}",
        nBrokerID, BoolToLogText(m_bHeavyLoading), BoolToLogText(bPendingList));
    return;
  }
  const std::size_t invalid = RemoveAccountsOf(*broker, false);
  if (invalid == 0) return;
  m_Manager.Subscribers().NotifyBrokerAccountListChanged(broker, true);
  m_Manager.AccountGroups().LoadGroupAccounts();
  AppendLogRoteamento("TRoteamentoManager.RemoveInvalidAccounts : BrokerID={} Invalid={}", nBrokerID, invalid);
}

// Account descriptions.

void TRoutingBrokerStates::ProcessAccountDescription(TAccountDescSignal&& Signal) {
  const std::int32_t nBrokerID = Signal.nBrokerID;
  const AccountDesc& description = Signal.Account;
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
  bool changed = false;
  GuardedSilent(fmt::format("TRoteamentoManager.ProcessAccountDescription: BrokerID={} bValid={}", nBrokerID,
                            description.bValid ? 1 : 0),
                [&] {
                  if (!broker) return;
                  // The account may be freed by what follows: it leaves the set first, and comes back only if it
                  // still exists.
                  const TRoteamentoAccount* before =
                      broker->Accounts().GetAccountByID(description.strContaID, TAccountLookup::alFind, "");
                  const bool bWaiting = m_Manager.PositionIntake().IsWaitingToRecalc(before);
                  m_Manager.PositionIntake().ForgetAccountToRecalc(before);
                  changed = broker->Accounts().UpdateAccountDefinition(&description);
                  if (!changed) changed = broker->Accounts().CleanAccountList(&description);
                  const TRoteamentoAccount* after =
                      broker->Accounts().GetAccountByID(description.strContaID, TAccountLookup::alFind, "");
                  if (bWaiting && after) m_Manager.PositionIntake().StampToRecalc(after);
                  broker->Accounts().SetCanEraseAcc(false);
                  m_Manager.Queries().UpdateHasOfficeOrManagerAccount();
                });
  m_Manager.ParkedReplay().RequeuePendingByBroker(nBrokerID);
  if (!changed) return;
  if (TRotConfigManager* settings = m_Manager.Settings()) settings->Tickers().RefreshTickerConfig();
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(description.strContaID, TAccountLookup::alFind, "") : nullptr;
  m_Manager.Subscribers().NotifyAccountChange(account ? broker : nullptr, account);
}

}  // namespace velmar
