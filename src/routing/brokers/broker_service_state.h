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

  TBrokerConnectionState TesouroState() const { return m_TesouroState; }
  TBrokerConnectionState DumbarState() const { return m_DumbarState; }
  TBrokerConnectionState BrenicState() const { return m_BrenicServiceState; }
  TBrokerConnectionState WalletState() const { return m_WalletServiceState; }
  TBrokerConnectionState ScreenerState() const { return m_ScreenerServiceState; }
  TBrokerConnectionState ConnectionState() const { return m_ConnectionState; }
  TBrokerConnectionState LastConnectionState() const { return m_LastConnectionState; }
  TBrokerConnectionState BackOfficeState() const { return m_BackOfficeServiceState; }

 private:
  // Keeps the old state as the last one; an operation name logs the change under it.
  bool ChangeServiceState(std::string_view strOperation, TBrokerConnectionState& State,
                          TBrokerConnectionState& LastState, TBrokerConnectionState NewState);

  TCorretora& m_Corretora;  // the owner
  bool m_bHasTesouro = false;
  TBrokerConnectionState m_TesouroState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastTesouroState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_DumbarState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastDumbarConnectionState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_ConnectionState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastConnectionState = TBrokerConnectionState::hcsDisconnected;
  std::int64_t m_nLastConnectionStateTime = 0;
  TBrokerConnectionState m_BrenicServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastBrenicServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_WalletServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastWalletServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_ScreenerServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastScreenerServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_BackOfficeServiceState = TBrokerConnectionState::hcsDisconnected;
  TBrokerConnectionState m_LastBackOfficeServiceState = TBrokerConnectionState::hcsDisconnected;
};

}  // namespace velmar
