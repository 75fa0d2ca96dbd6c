// What a client thread and its socket thread hand each other. Everything carries the epoch of the session that it
// belongs to, so that nothing of an old session acts on a new one.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "model/session/connection_types.h"
#include "platform/bytes.h"
#include "platform/pooled_bytes.h"
#include "platform/proxy.h"

namespace velmar {

VELMAR_ENUM(TClientConnectionPhase, std::uint8_t, ccpDisconnected, ccpConnecting, ccpTcpConnected, ccpSslHandshaking,
            ccpTransportReady, ccpOpening, ccpReady, ccpDisconnecting);

VELMAR_ENUM(TSocketEventType, std::uint8_t, setConnecting, setConnected, setDisconnected, setBgException, setError,
            setStateChanged, setSslHandshakeDone, setHttpTunnelError, setHttpTunnelConnected);

VELMAR_ENUM(TSocketCommandType, std::uint8_t, sctConnect, sctDisconnect, sctAbort, sctConfigure);

inline std::string ClientConnectionPhaseToString(TClientConnectionPhase phase) {
  return EnumStem(phase).value_or("Unknown");
}
inline std::string SocketEventTypeToString(TSocketEventType type) { return EnumStem(type).value_or("Unknown"); }
inline std::string SocketCommandToString(TSocketCommandType type) { return EnumStem(type).value_or("Unknown"); }

// What a name that cannot be resolved becomes. A connect to it fails.
inline constexpr std::string_view c_strUnresolvedAddress = "0.0.0.0";

struct TSocketItem {
  TPooledBytes arData;
  std::int64_t nEpoch = 0;
  std::int64_t nEnqueueTime = 0;  // GetNanoTickCount
};
using TSocketSendItem = TSocketItem;
using TSocketRecvItem = TSocketItem;

struct TSocketEvent {
  TSocketEventType EventType{};
  std::uint16_t nErrorCode = 0;
  std::string strMessage;
  TSocketState stOldState = TSocketState::wsClosed;  // these two matter for setStateChanged only
  TSocketState stNewState = TSocketState::wsClosed;
  std::int64_t nEpoch = 0;
  std::int64_t nEnqueueTime = 0;
};

struct TSocketCommand {
  // Stands for the epoch that is current when the command is queued.
  static constexpr std::int64_t c_nCurrentEpoch = -1;

  TSocketCommandType CommandType{};
  std::string strAddr;
  std::string strPort;
  std::string strHostName;  // the name that the certificate must carry; strAddr when empty
  std::int64_t nEpoch = 0;
  bool bSSLEnable = false;
  bool bTcpNoDelay = false;
  TProxyConnectionType ProxyType = TProxyConnectionType::pcNone;
  std::string strProxyHost;
  std::string strProxyPort;
  std::string strProxyUser;
  std::string strProxyPass;

  bool EndsSession() const {
    return IsOneOf(CommandType, TSocketCommandType::sctDisconnect, TSocketCommandType::sctAbort);
  }

  static TSocketCommand CreateConnect(std::string address, std::string port, bool bSSL) {
    return {.CommandType = TSocketCommandType::sctConnect,
            .strAddr = std::move(address),
            .strPort = std::move(port),
            .bSSLEnable = bSSL};
  }
  // Closes once pending output has gone.
  static TSocketCommand CreateDisconnect() {
    return {.CommandType = TSocketCommandType::sctDisconnect, .nEpoch = c_nCurrentEpoch};
  }
  static TSocketCommand CreateAbort() {
    return {.CommandType = TSocketCommandType::sctAbort, .nEpoch = c_nCurrentEpoch};
  }
};

}  // namespace velmar
