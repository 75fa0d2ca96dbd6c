// The states of a broker's services on the routing server (the routing itself, Tesouro, Dumbar, Brenic, wallets,
// screener and back office), and what the broker asks again or lets go of when one comes up or goes down. Connector
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/routing/account_enums.h"

namespace velmar {

class TCorretora;
struct TesouroInfoRec;

// A service's state and the one it had before its last change.
struct TServiceStatePair {
  TBrokerConnectionState Current = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState Last = TBrokerConnectionState::hcsDisconnected;

  // Keeps the old state as the last one; false, and nothing kept, when the state is the same.
  bool Change(TBrokerConnectionState NewState) {
    if (NewState == Current) return false;
    Last = Current;
    Current = NewState;
    return true;
  }
};

class TBrokerServiceState {
 public:
  explicit TBrokerServiceState(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerServiceState(const TBrokerServiceState&) = delete;
  TBrokerServiceState& operator=(const TBrokerServiceState&) = delete;

  bool ChangeConnectionState(TBrokerConnectionState NewState, std::uint8_t nProtocolVersion);
  bool ChangeTesouroState(TBrokerConnectionState NewState);
  bool ChangeDumbarState(TBrokerConnectionState NewState);
  bool ChangeBrenicState(TBrokerConnectionState NewState);
  bool ChangeWalletState(TBrokerConnectionState NewState);
  bool ChangeBackOfficeState(TBrokerConnectionState a_NewState);
  TBrokerConnectionState GetStatusConnection(TBrokerConnectionService csService) const;
  std::string GetMsgErrorConnection(TBrokerConnectionService csService) const;
  // Whether the broker is connected, and its wallet service too when `bWallet`; when not, `strMessage` says why.
  bool CheckConnected(std::string& strMessage, bool bWallet = false) const;
  std::int64_t LastConnectionStateTime() const { return m_nLastConnectionStateTime; }
  // The Tesouro definition came since the routing connection last changed.
  bool UpdateTesouroDefinition(const TesouroInfoRec& Tesouro);
  bool HasTesouro() const { return m_bHasTesouro; }

  TBrokerConnectionState TesouroState() const { return m_TesouroState.Current; }
  TBrokerConnectionState DumbarState() const { return m_DumbarState.Current; }
  TBrokerConnectionState BrenicState() const { return m_BrenicServiceState.Current; }
  TBrokerConnectionState WalletState() const { return m_WalletServiceState.Current; }
  TBrokerConnectionState ScreenerState() const { return m_ScreenerServiceState.Current; }
  TBrokerConnectionState ConnectionState() const { return m_ConnectionState.Current; }
  TBrokerConnectionState LastConnectionState() const { return m_ConnectionState.Last; }
  TBrokerConnectionState BackOfficeState() const { return m_BackOfficeServiceState.Current; }

 private:
  // Logs the change under the operation's name, then keeps the old state as the last one.
  bool ChangeServiceState(std::string_view strOperation, TServiceStatePair& State, TBrokerConnectionState NewState);

  TCorretora& m_Corretora;  // the owner
  bool m_bHasTesouro = false;
  TServiceStatePair m_TesouroState;
  TServiceStatePair m_DumbarState;
  TServiceStatePair m_ConnectionState;
  std::int64_t m_nLastConnectionStateTime = 0;
  TServiceStatePair m_BrenicServiceState;
  TServiceStatePair m_WalletServiceState;
  TServiceStatePair m_ScreenerServiceState;
  TServiceStatePair m_BackOfficeServiceState;
};

}  // namespace velmar
