#include "model/session/connection_types.h"

#include <fmt/format.h>

namespace velmar {
namespace {

constexpr const char* c_strBadConnectionState = "ConnectionStateError";

}  // namespace

std::string ConnectionStateToString(TConnectionState state) {
  return IsKnownEnum(state) ? EnumName(state) : c_strBadConnectionState;
}

std::string ConnectionStateToCaption(TConnectionState state) {
  return IsKnownEnum(state) ? "" : c_strBadConnectionState;
}

std::string ServiceStateToString(TServiceConnectionState state) { return EnumStem(state).value_or("Unknown"); }

std::string SocketStateToString(TSocketState state) {
  switch (state) {
    case TSocketState::wsInvalidState: return "wsInvalidState";
    case TSocketState::wsOpened: return "wsOpened";
    case TSocketState::wsBound: return "wsBound";
    case TSocketState::wsConnecting: return "wsConnecting";
    case TSocketState::wsConnected: return "wsConnected";
    case TSocketState::wsAccepting: return "wsAccepting";
    case TSocketState::wsListening: return "wsListening";
    case TSocketState::wsClosed: return "wsClosed";
    default: return "wsNone";
  }
}

std::string ConnectionModeToString(TConnectionMode mode) {
  return EnumStem(mode).value_or(fmt::format("Invalid({})", Ord(mode)));
}

std::string CloseReasonToString(TCloseReasonType reason) {
  if (reason == TCloseReasonType::crFWSocketClosed) return "SocketClosed";
  if (reason == TCloseReasonType::crDisconnectAlive) return "DisconnectImAlive";
  return EnumStem(reason).value_or("");
}

std::string KeyExchangeModeToString(TKeyExchangeMode mode) { return EnumName(mode); }

std::string UpdateStatusToString(TUpdateStatus status) {
  if (status == TUpdateStatus::usUpdateRecommended) return "UpdateRecommeded";
  return EnumStem(status).value_or(EnumName(status));
}

}  // namespace velmar
