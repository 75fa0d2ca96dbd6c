// The frames of the Info protocol: STX, an id, the length of the whole frame in two bytes, a body, and ETX. The two
// directions number their messages apart. Usable from any thread.
#pragma once

#include <cstdint>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/enum_names.h"

namespace velmar {

inline constexpr std::uint8_t c_nInfoProtocolVersion = 19;

// Logs show these names as they are spelled here.
VELMAR_ENUM(TInfoMessage, std::uint8_t, MsgFromInfoImAlive, MsgFromInfoLoginResult, MsgFromInfoLogout,
            MsgFromInfoAckReply, MsgFromInfoAgentsFile = 5, MsgFromInfoAfterFile, MsgFromInfoTimezoneFile,
            MsgFromInfoServerConfigFile, MsgFromInfoHolidayFile, MsgFromInfoQuotationGridFile, MsgFromInfoLogRequest,
            MsgFromInfoPasswordChange, MsgFromInfoPasswordRecover, MsgFromInfoYoutubeLive = 15,
            MsgFromInfoRecommendationService, MsgFromInfoServiceState, MsgFromClientNews, MsgFromInfoProfileMessage,
            MsgFromInfoMarketHoursFileByExchange, MsgFromInfoTradingRoomMessage, MsgFromInfoNotificationCenterMessage,
            MsgFromInfoShopMessage = 24, MsgLiraelResponse, MsgInfoAlarmRequest, MsgToClientLoginCount,
            MsgToClientSSOTOken, MsgFromInfoLogPacketAck, MsgFromInfoSurvey, MsgFromInfoStrategyStoreMessage,
            MsgFromInfoEventsCalendarMessage, MsgToClientCreateToken);

// These go by their numbers in logs, so they are no enumerators.
inline constexpr TInfoMessage MsgFromInfoHardLogout{41};
inline constexpr TInfoMessage MsgFromInfoServerConfigAck{43};
inline constexpr TInfoMessage MsgFromInfoVelmarAIMessage{46};
inline constexpr TInfoMessage MsgFromInfoPasswordRules{51};
inline constexpr TInfoMessage c_LastInfoMessage = MsgFromInfoPasswordRules;

enum class TInfoRequest : std::uint8_t {
  ImAlive = 0,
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
  NewsSubscribe = 19,
  Profile = 20,
  TradingRoom = 22,
  NotificationCenter = 23,
  Shop = 24,
  Lirael = 25,
  Alarm = 26,
  TimeZoneVersion = 27,
  MarketHoursVersion = 28,
  LiraelCrypto = 31,
  Survey = 32,
  StrategyStore = 33,
  GenerateToken = 35,
  VelmarAI = 45,
  PasswordRules = 50,
};

// A reader of what lies between a frame's header and its ETX.
TByteReader ReadInfoBody(TByteSpan frame, TShortRead onShort = TShortRead::Throw);

// The two ends of a frame, in a writer that holds nothing else. A frame too long for its length is an EWriteError.
void BeginInfoFrame(TByteWriter& out, TInfoRequest id);
void EndInfoFrame(TByteWriter& out);

// A whole frame, whose body `writeBody(TByteWriter&)` supplies.
template <class WriteBody>
TBytes BuildInfoFrame(TInfoRequest id, WriteBody&& writeBody) {
  TByteWriter out;
  BeginInfoFrame(out, id);
  writeBody(out);
  EndInfoFrame(out);
  return out.Take();
}

// A text field that the server reserves in logins and password requests. This edition leaves them all empty.
inline void WriteReservedText(TByteWriter& out) { out.Word(0); }

}  // namespace velmar
