// The states of a broker's services: each change keeps the old state as the last one, and a service that comes up is
// asked for its data again, while one that goes down lets go of what it asked.
#include "routing/brokers/broker_service_state.h"

#include "logging/log.h"
#include "model/routing/treasury_records.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/corretora_texts.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

std::string StateName(TBrokerConnectionState state) { return ToString(state); }

bool IsOffline(TBrokerConnectionState state) { return IsOneOf(state, hcsDisconnected, hcsConnecting); }
bool IsReached(TBrokerConnectionState state) { return !IsOffline(state) && state <= hcsBrokerConnected; }

}  // namespace

bool TBrokerServiceState::ChangeConnectionState(TBrokerConnectionState NewState, std::uint8_t nProtocolVersion) {
  bool changed = false;
  if (NewState != m_ConnectionState) {
    m_LastConnectionState = m_ConnectionState;
    m_ConnectionState = NewState;
    if (NewState == hcsBrokerConnected) m_nLastConnectionStateTime = GetNanoTickCount();
    if (IsReached(NewState) && IsOffline(m_LastConnectionState)) {
      m_Corretora.DataRequests().SetRequestOrders(true);
      m_Corretora.DataRequests().RequestData();
    } else if (IsOffline(NewState)) {
      m_Corretora.MessageResults().StopUpdatingLastConsistent();
      m_Corretora.DataRequests().ResetAllAccountRequests();
    }
    // The next lists from the server describe the whole state again, so they may erase what they no longer name.
    m_Corretora.Accounts().SetCanEraseAcc(true);
    m_Corretora.Definition().SetCanEraseRisk(true);
    m_bHasTesouro = false;
    for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) {
      account->SetCanEraseSubAccount(true);
      account->SubAccountPlans().SetCanErasePlan(true);
      account->SubAccountPlans().SetCanEraseOffice(true);
      account->SetValidSubAccounts(false);
    }
    changed = true;
  }
  if (nProtocolVersion != 0 && nProtocolVersion != m_Corretora.ProtocolVersion()) {
    m_Corretora.SetProtocolVersion(nProtocolVersion);
    // The version decides how the orders' checksums are made.
    for (const auto& account : m_Corretora.Accounts().AccountItems().Values())
      account->UpdateProtocolVersion(nProtocolVersion);
    changed = true;
  }
  return changed;
}

bool TBrokerServiceState::ChangeServiceState(std::string_view strOperation, TBrokerConnectionState& State,
                                             TBrokerConnectionState& LastState, TBrokerConnectionState NewState) {
  if (NewState == State) return false;
  if (!strOperation.empty()) {
    AppendLogRoteamento("TCorretora.{} : BrokerID={} OldState={} NewState={}", strOperation, m_Corretora.CorretoraID(),
                        StateName(State), StateName(NewState));
  }
  LastState = State;
  State = NewState;
  return true;
}

bool TBrokerServiceState::ChangeTesouroState(TBrokerConnectionState NewState) {
  return ChangeServiceState("ChangeTesouroState", m_TesouroState, m_LastTesouroState, NewState);
}

bool TBrokerServiceState::ChangeDumbarState(TBrokerConnectionState NewState) {
  if (!ChangeServiceState("ChangeDumbarState", m_DumbarState, m_LastDumbarConnectionState, NewState)) return false;
  if (IsReached(NewState) && !IsOneOf(m_LastDumbarConnectionState, hcsConnected, hcsBrokerConnected)) {
    m_Corretora.DataRequests().RequestDumbarData();
  } else if (IsOffline(NewState)) {
    m_Corretora.DataRequests().ClearAllAccountDumbarData();
  }
  return true;
}

bool TBrokerServiceState::ChangeBrenicState(TBrokerConnectionState NewState) {
  if (!ChangeServiceState("ChangeBrenicState", m_BrenicServiceState, m_LastBrenicServiceState, NewState)) return false;
  if (IsReached(NewState) && !IsOneOf(m_LastBrenicServiceState, hcsConnected, hcsBrokerConnected)) {
    m_Corretora.DataRequests().RequestAllAccountBrenicData();
  } else if (IsOffline(NewState)) {
    m_Corretora.DataRequests().ClearAllAccountBrenicData();
  }
  return true;
}

bool TBrokerServiceState::ChangeWalletState(TBrokerConnectionState NewState) {
  return ChangeServiceState("ChangeWalletState", m_WalletServiceState, m_LastWalletServiceState, NewState);
}

bool TBrokerServiceState::ChangeBackOfficeState(TBrokerConnectionState a_NewState) {
  if (a_NewState == m_BackOfficeServiceState) return false;
  AppendLogRoteamento("TCorretora.ChangeBackOfficeState: BrokerID={} HasBackOffice={} OldState={} NewState={}",
                      m_Corretora.CorretoraID(), BoolToLogText(m_Corretora.Definition().HasBackOffice()),
                      StateName(m_BackOfficeServiceState), StateName(a_NewState));
  ChangeServiceState({}, m_BackOfficeServiceState, m_LastBackOfficeServiceState, a_NewState);
  if (IsOneOf(a_NewState, hcsDisconnected, hcsBrokerDisconnected))
    m_Corretora.DataRequests().SetBackOfficeRequested(false);
  if (IsOneOf(a_NewState, hcsConnected, hcsBrokerConnected) &&
      IsOneOf(m_LastBackOfficeServiceState, hcsDisconnected, hcsBrokerDisconnected) &&
      m_Corretora.Definition().HasBackOffice()) {
    m_Corretora.DataRequests().SubscribeBackOffice();
  }
  return true;
}

TBrokerConnectionState TBrokerServiceState::GetStatusConnection(TBrokerConnectionService csService) const {
  using enum TBrokerConnectionService;
  switch (csService) {
    case csBrenic: return m_BrenicServiceState;
    case csDumbar: return m_DumbarState;
    case csTesouro: return m_TesouroState;
    case csWallet: return m_WalletServiceState;
    default: return m_ConnectionState;
  }
}

std::string TBrokerServiceState::GetMsgErrorConnection(TBrokerConnectionService csService) const {
  using enum TBrokerConnectionService;
  const TCorretoraTexts& texts = CorretoraTexts();
  if (GetStatusConnection(csService) < hcsConnected) return texts.strErrorServerOffline;
  switch (csService) {
    case csKrovan: {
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
  if (m_ConnectionState != TBrokerConnectionState::hcsBrokerConnected) {
    strMessage = GetMsgErrorConnection(TBrokerConnectionService::csKrovan);
  } else if (bWallet && m_WalletServiceState != TBrokerConnectionState::hcsBrokerConnected) {
    strMessage = GetMsgErrorConnection(TBrokerConnectionService::csWallet);
  } else {
    return true;
  }
  return false;
}

bool TBrokerServiceState::UpdateTesouroDefinition(const TesouroInfoRec&) {
  m_bHasTesouro = true;
  return true;
}

}  // namespace velmar
