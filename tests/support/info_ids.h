// The ids of the Info server's frames, each direction in one enumeration: those of the session and those of the
// services behind it. The numbers are written here from the protocol, not taken from the library, so that a wrong
// one there shows as a failing test.
#pragma once

#include <cstdint>

#include "sandbox/wire.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// The ids of what the server sends.
enum class TInfoFromServer : std::uint8_t {
  ImAlive = 0,
  LoginResult = 1,
  Logout = 2,
  AckReply = 3,
  AgentsFile = 5,
  TimeZoneFile = 7,
  ServerListFile = 8,
  HolidayFile = 9,
  QuotationGridFile = 10,
  LogRequest = 11,
  PasswordChange = 12,
  PasswordRecover = 13,
  ServiceState = 17,
  News = 18,
  ProfileAnswer = 19,
  MarketHoursFile = 20,
  TradingRoomAnswer = 21,
  NotificationAnswer = 22,
  Shop = 24,
  Lirael = 25,
  Alarm = 26,
  LoginCount = 27,
  SSOToken = 28,
  LogPacketAck = 29,
  Survey = 30,
  StoreAnswer = 31,
  CreateToken = 33,
  HardLogout = 41,
  ServerConfigAck = 43,
  VelmarAIAnswer = 46,
  PasswordRules = 51,
};

// The ids of what the client sends.
enum class TInfoToServer : std::uint8_t {
  CloseReason = 2,
  Ack = 3,
  AgentsVersion = 6,
  ServerConfigVersion = 9,
  HolidayVersion = 10,
  QuotationGridVersion = 11,
  LogPacket = 12,
  Login = 13,
  ChangePassword = 14,
  RecoverPassword = 15,
  News = 18,
  ProfileRequest = 20,
  TradingRoomRequest = 22,
  NotificationRequest = 23,
  Shop = 24,
  Lirael = 25,
  Alarm = 26,
  TimeZoneVersion = 27,
  MarketHoursVersion = 28,
  Survey = 32,
  GenerateToken = 35,
  VelmarAIRequest = 45,
  PasswordRules = 50,
};

inline TBytes FromServer(TInfoFromServer id, const TFields& body = {}) {
  return sandbox::Frame(static_cast<std::uint8_t>(id), body);
}

inline TBytes ToServer(TInfoToServer id, const TFields& body = {}) {
  return sandbox::Frame(static_cast<std::uint8_t>(id), body);
}

constexpr std::uint8_t Id(TInfoFromServer id) { return static_cast<std::uint8_t>(id); }
constexpr std::uint8_t Id(TInfoToServer id) { return static_cast<std::uint8_t>(id); }

}  // namespace velmar::test::info
