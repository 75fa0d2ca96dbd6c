// The states of a broker's services: each change keeps the old state as the last one, and a service that comes up is
// asked for its data again, while one that goes down lets go of what it asked.
#include "routing/brokers/broker_service_state.h"

#include "logging/log.h"
#include "model/routing/treasury_records.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/corretora_texts.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// Wraps ToString so that the log calls below take the state's text as a std::string.
std::string StateName(TBrokerConnectionState state) { return ToString(state); }

// hcsBrokerDisconnected does not count as offline: there the server was reached, so what was asked
// of it is not dropped.
bool IsOffline(TBrokerConnectionState state) { return IsOneOf(state, hcsDisconnected, hcsConnecting); }
// Relies on the declared order of the enum: a state placed after hcsBrokerConnected is neither
// offline nor reached, so it triggers no request and no clean-up. A new enum value must be placed
// with this in mind.
bool IsReached(TBrokerConnectionState state) { return !IsOffline(state) && state <= hcsBrokerConnected; }

}  // namespace

// Handles the state and the protocol version as two independent changes and answers true when
// either took effect. A call that repeats the state may still bring a new version, and the
// reverse.
bool TBrokerServiceState::ChangeConnectionState(TBrokerConnectionState NewState, std::uint8_t nProtocolVersion) {
  bool changed = false;
  if (m_ConnectionState.Change(NewState)) {
    // Only a full broker connection stamps the time; hcsConnected, the server without the broker,
    // leaves the earlier stamp.
    if (NewState == hcsBrokerConnected) m_nLastConnectionStateTime = GetNanoTickCount();
    // Change has already moved the old state into Last, so this tests the transition.
    // hcsDisconnected to hcsConnected asks for the data, while the later step from hcsConnected to
    // hcsBrokerConnected does not ask again, since Last is then hcsConnected. The orders flag is
    // set before RequestData runs.
    if (IsReached(NewState) && IsOffline(m_ConnectionState.Last)) {
      m_Corretora.DataRequests().SetRequestOrders(true);
      m_Corretora.DataRequests().RequestData();
    } else if (IsOffline(NewState)) {
      // Also runs between the two offline states, such as hcsDisconnected to hcsConnecting, so
      // both calls must bear being repeated.
      m_Corretora.MessageResults().StopUpdatingLastConsistent();
      m_Corretora.DataRequests().ResetAllAccountRequests();
    }
    // The next lists from the server describe the whole state again, so they may erase what they no longer name.
    m_Corretora.Accounts().SetCanEraseAcc(true);
    m_Corretora.Definition().SetCanEraseRisk(true);
    // A Tesouro definition counts only for the connection state it came under;
    // UpdateTesouroDefinition sets the flag again when the next one comes.
    m_bHasTesouro = false;
    for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) {
      account->SubAccounts().SetCanEraseSubAccount(true);
      account->SubAccountPlans().SetCanErasePlan(true);
      account->SubAccountPlans().SetCanEraseOffice(true);
      // The sub-accounts stay in the account but are marked as not valid, whichever way the state
      // moved.
      account->SubAccounts().SetValidSubAccounts(false);
    }
    changed = true;
  }
  // Zero stands for no version given and keeps the known one.
  if (nProtocolVersion != 0 && nProtocolVersion != m_Corretora.ProtocolVersion()) {
    m_Corretora.SetProtocolVersion(nProtocolVersion);
    // The version decides how the orders' checksums are made.
    for (const auto& account : m_Corretora.Accounts().AccountItems().Values())
      account->History().UpdateProtocolVersion(nProtocolVersion);
    changed = true;
  }
  return changed;
}

// Shared by the services that log the same fields. The comparison comes first so that a repeated
// state leaves no log line. State refers to the caller's member, which lets the caller read the
// previous state from its Last once this returns true.
bool TBrokerServiceState::ChangeServiceState(std::string_view strOperation, TServiceStatePair& State,
                                             TBrokerConnectionState NewState) {
  if (NewState == State.Current) return false;
  AppendLogRoteamento("TCorretora.{} : BrokerID={} OldState={} NewState={}", strOperation, m_Corretora.CorretoraID(),
                      StateName(State.Current), StateName(NewState));
  return State.Change(NewState);
}

// Tesouro's state is only recorded; a change asks for nothing and clears nothing.
bool TBrokerServiceState::ChangeTesouroState(TBrokerConnectionState NewState) {
  return ChangeServiceState("ChangeTesouroState", m_TesouroState, NewState);
}

bool TBrokerServiceState::ChangeDumbarState(TBrokerConnectionState NewState) {
  if (!ChangeServiceState("ChangeDumbarState", m_DumbarState, NewState)) return false;
  // Looser than the routing connection's test: a return from hcsBrokerDisconnected also asks for
  // the data again, because only hcsConnected and hcsBrokerConnected count as having been up.
  if (IsReached(NewState) && !IsOneOf(m_DumbarState.Last, hcsConnected, hcsBrokerConnected)) {
    m_Corretora.DataRequests().RequestDumbarData();
  } else if (IsOffline(NewState)) {
    m_Corretora.DataRequests().ClearAllAccountDumbarData();
  }
  return true;
}

bool TBrokerServiceState::ChangeBrenicState(TBrokerConnectionState NewState) {
  if (!ChangeServiceState("ChangeBrenicState", m_BrenicServiceState, NewState)) return false;
  // Same transition rule as for Dumbar: moving between hcsConnected and hcsBrokerConnected does
  // not ask twice.
  if (IsReached(NewState) && !IsOneOf(m_BrenicServiceState.Last, hcsConnected, hcsBrokerConnected)) {
    m_Corretora.DataRequests().RequestAllAccountBrenicData();
  } else if (IsOffline(NewState)) {
    m_Corretora.DataRequests().ClearAllAccountBrenicData();
  }
  return true;
}

bool TBrokerServiceState::ChangeWalletState(TBrokerConnectionState NewState) {
  return ChangeServiceState("ChangeWalletState", m_WalletServiceState, NewState);
}

// Does not go through ChangeServiceState because its log line also carries whether the broker has
// a back office.
bool TBrokerServiceState::ChangeBackOfficeState(TBrokerConnectionState a_NewState) {
  if (a_NewState == m_BackOfficeServiceState.Current) return false;
  AppendLogRoteamento("TCorretora.ChangeBackOfficeState: BrokerID={} HasBackOffice={} OldState={} NewState={}",
                      m_Corretora.CorretoraID(), BoolToLogText(m_Corretora.Definition().HasBackOffice()),
                      StateName(m_BackOfficeServiceState.Current), StateName(a_NewState));
  m_BackOfficeServiceState.Change(a_NewState);
  // Forgets that the back office was asked for, before the test below may subscribe again.
  if (IsOneOf(a_NewState, hcsDisconnected, hcsBrokerDisconnected))
    m_Corretora.DataRequests().SetBackOfficeRequested(false);
  // Subscribes only on the way up from one of the two disconnected states, and only for a broker
  // whose definition has a back office. A step from hcsConnected to hcsBrokerConnected therefore
  // does not subscribe a second time.
  if (IsOneOf(a_NewState, hcsConnected, hcsBrokerConnected) &&
      IsOneOf(m_BackOfficeServiceState.Last, hcsDisconnected, hcsBrokerDisconnected) &&
      m_Corretora.Definition().HasBackOffice()) {
    m_Corretora.DataRequests().SubscribeBackOffice();
  }
  return true;
}

TBrokerConnectionState TBrokerServiceState::GetStatusConnection(TBrokerConnectionService csService) const {
  using enum TBrokerConnectionService;
  switch (csService) {
    case csBrenic: return m_BrenicServiceState.Current;
    case csDumbar: return m_DumbarState.Current;
    case csTesouro: return m_TesouroState.Current;
    case csWallet: return m_WalletServiceState.Current;
    // csKrovan, and a service without a case here, is answered with the routing connection's
    // state.
    default: return m_ConnectionState.Current;
  }
}

// Picks the text for a service that the caller already found not connected. It does not test for
// success: asked about a connected csKrovan, it would still return an offline text.
std::string TBrokerServiceState::GetMsgErrorConnection(TBrokerConnectionService csService) const {
  using enum TBrokerConnectionService;
  const TCorretoraTexts& texts = CorretoraTexts();
  // Below hcsConnected the server itself was not reached, so the service's own text would mislead.
  // This too depends on the enum's order.
  if (GetStatusConnection(csService) < hcsConnected) return texts.strErrorServerOffline;
  switch (csService) {
    case csKrovan: {
      // Under the two DMA access types the same state is told to the user as the stock connection
      // being offline.
      const bool stockAccess =
          IsOneOf(m_Corretora.AccessType(), TBrokerAccessType::batBRVN_DMA1, TBrokerAccessType::batBRVN_DMA2);
      return stockAccess ? texts.strErrorStockOffline : texts.strErrorBrokerOffline;
    }
    case csBrenic: return texts.strErrorBrenicServerOffline;
    case csDumbar: return texts.strErrorDumbarServerOffline;
    case csTesouro: return texts.strErrorTesouroServerOffline;
    case csWallet: return texts.strErrorWalletServerOffline;
    default: return {};
  }
}

bool TBrokerServiceState::CheckConnected(std::string& strMessage, bool bWallet) const {
  // The routing connection is judged first, so a wallet text appears only when the broker itself
  // is connected. On success strMessage keeps what it held.
  if (m_ConnectionState.Current != TBrokerConnectionState::hcsBrokerConnected) {
    strMessage = GetMsgErrorConnection(TBrokerConnectionService::csKrovan);
  } else if (bWallet && m_WalletServiceState.Current != TBrokerConnectionState::hcsBrokerConnected) {
    strMessage = GetMsgErrorConnection(TBrokerConnectionService::csWallet);
  } else {
    return true;
  }
  return false;
}

// Only the arrival of the record matters here; its contents are not read.
bool TBrokerServiceState::UpdateTesouroDefinition(const TesouroInfoRec&) {
  m_bHasTesouro = true;
  return true;
}

}  // namespace velmar
