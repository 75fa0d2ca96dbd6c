// The states, modes and close reasons of a server connection, and the records that describe one. Plain values, used
// on every thread. Callers compare some of the texts, so their spelling must stay as it is.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "core/service_codes.h"
#include "model/market/asset_identifier.h"
#include "model/session/server_exchange.h"
#include "platform/date_time.h"
#include "platform/socket_types.h"

namespace velmar {

VELMAR_ENUM(TConnectionState, std::uint8_t, csDisconnected, csConnecting, csConnectedWaiting, csConnectedNotLogged,
            csConnectedLogged);

// A service that is reached through another server's connection.
VELMAR_ENUM(TServiceConnectionState, std::uint8_t, scsDisconnected, scsConnecting, scsConnected, scsServiceDisconnected,
            scsServiceConnecting, scsServiceConnected);

VELMAR_ENUM(TConnectionMode, std::uint8_t, cmDefault, cmForceProduction, cmForceStaging);

VELMAR_ENUM(TCloseReasonType, std::uint8_t, crUnknown, crBuildSocket, crExecute, crHandleZephelConnect, crReconnectPing,
            crReconnectConnection, crReconnectHistoricTimer, crFWSocketDataAvaiable, crProcessNewTrade,
            crProcessNewDailySignal, crProcessNewAgentTrade, crOrderTimeout, crProcessFullTinyBook,
            crProcessFullOfferBook, crProcessFullPriceBook, crProcessBookOffer, crProcessBookPrice, crBufferCorrupted,
            crBufferException, crFWSocketClosed, crDisconnectAlive);

// Who holds an RSA key pair during the login.
VELMAR_ENUM(TKeyExchangeMode, std::uint8_t, ClientNoneServerNone, ClientNoneServerRSA2048, ClientRSA2048ServerRSA2048);

// A server's verdict on the client's key exchange and version.
VELMAR_ENUM(TUpdateStatus, std::uint8_t, usOK, usUpdateRecommended, usUpdateRequired, usDowngradeRequired);

std::string ConnectionStateToString(TConnectionState state);
// The library shows no captions: empty for every valid state.
std::string ConnectionStateToCaption(TConnectionState state);
std::string ServiceStateToString(TServiceConnectionState state);
std::string SocketStateToString(TSocketState state);
std::string ConnectionModeToString(TConnectionMode mode);
std::string CloseReasonToString(TCloseReasonType reason);  // Empty for an unknown reason.
std::string KeyExchangeModeToString(TKeyExchangeMode mode);
std::string UpdateStatusToString(TUpdateStatus status);

constexpr bool IsUpdateStatusAcceptable(TUpdateStatus status) {
  return IsOneOf(status, TUpdateStatus::usOK, TUpdateStatus::usUpdateRecommended);
}
constexpr bool IsUpdateNeeded(TUpdateStatus status) {
  return IsOneOf(status, TUpdateStatus::usUpdateRecommended, TUpdateStatus::usUpdateRequired);
}
constexpr bool IsDowngradeRequired(TUpdateStatus status) { return status == TUpdateStatus::usDowngradeRequired; }
constexpr bool CanDowngradeKeyExchange(TKeyExchangeMode mode) {
  return IsOneOf(mode, TKeyExchangeMode::ClientNoneServerRSA2048, TKeyExchangeMode::ClientRSA2048ServerRSA2048);
}

constexpr bool IsZephelService(BrivantoServiceType service) {
  return IsOneOf(service, BrivantoServiceType::nstZephel, BrivantoServiceType::nstZephelReplay);
}

// What a client reports whenever its connection changes state.
struct ConnectionStateRec {
  std::string strServer;
  TConnectionState csState = TConnectionState::csDisconnected;
  BrivantoServiceType nstClient{};
  std::int32_t nClientIndex = 0;
  TServerExchanges arExchanges;
};

VELMAR_ENUM(TUptimeType, std::uint8_t, utEveryDay = 1, utWeekdays = 2);

// One line of a server list.
struct TServerEntry {
  std::int32_t nPriority = 0;  // lower levels are tried first
  std::string strIP;           // equal to strAddress for a load balancer
  std::string strAddress;      // the host name
  std::int32_t nPort = 0;
  TDateTime dtStartTime = 0;  // the daily window, as times of day
  TDateTime dtEndTime = 0;
  TDateTime tsTimeZoneOffset = 0;  // the window's offset from UTC, in days
  TUptimeType nUptimeType = TUptimeType::utEveryDay;
  std::int32_t nWeight = 1;
  std::int64_t nCumWeight = 0;  // the sum of the weights up to and including this entry
  TServerExchanges arExchanges;

  bool IsLoadBalancer() const { return strIP == strAddress; }
};

// An asset of a replay and the asset that it stands for.
struct TAssetIDTranslation {
  TAssetIdentifier OriginalAssetID;
  TAssetIdentifier TranslatedAssetID;
  std::int32_t nReplayID = 0;
};

// Identifies a connection to code that needs no more of its client.
class ICustomClient {
 public:
  virtual BrivantoServiceType GetServiceType() const = 0;
  virtual std::int32_t GetClientIndex() const = 0;

 protected:
  ~ICustomClient() = default;
};

}  // namespace velmar
