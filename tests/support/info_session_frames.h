// The Info server's own frames by name: the login and its result, the connection's upkeep, the server's files and the
// versions the client holds of them, tokens, passwords, single sign-on, surveys and the log upload. Each message is a
// record with named fields or a builder of its frame. The numbers are written here from the protocol, not taken from
// the library, so that a wrong one there shows as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/digests.h"
#include "sandbox/wire.h"
#include "support/info_ids.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// What the client says of itself in its login and password frames: its product and its service.
inline constexpr std::uint8_t c_nInfoProduct = 253;
inline constexpr std::uint8_t c_nInfoService = 20;
inline constexpr std::uint8_t c_nInfoProtocol = 19;

// --- The login -------------------------------------------------------------------------------------------------------

// The login as the client sends it. strVersion is the library's version record as it stands in memory.
struct InfoLogin {
  std::string strVersion;
  std::string strComputer;
  std::uint8_t nLanguage = 0;
  bool bHardLogin = false;
  std::uint8_t nLoginType = 0;
  std::string strLogin;
  std::string strCredential;
  std::string strMac;
  std::uint8_t nPlatform = 0;
  std::uint8_t nFamily = 1;
  std::string str2FAPin;
  bool bResendPin = false;
  std::int32_t nHashType = 1;
  std::string strHashParam;

  TBytes Bytes() const {
    TFields body;
    body.U8(c_nInfoProtocol).U16(0).U16(0).Raw(strVersion).U16(0).Text16(strComputer).U8(c_nInfoProduct);
    body.U8(nLanguage).U8(c_nInfoService).U8(bHardLogin).U8(nLoginType).Text16(strLogin).Text16(strCredential);
    body.Text8(strMac).U8(nPlatform).U8(nFamily).U32(0).Text8(str2FAPin).U8(bResendPin).U16(0).U8(0);
    return ToServer(TInfoToServer::Login, body.I32(nHashType).Text16(strHashParam));
  }
};

// An exchange of an accepted login, in a record that counts its own size, and the nNewerBytes that a newer server
// adds. nSize, when given, is what the record claims instead.
struct InfoExchange {
  char cExchange = 0;
  std::uint8_t nFeed = 0;
  std::size_t nNewerBytes = 0;
  std::optional<std::int32_t> nSize;

  TFields Fields() const {
    const auto size = nSize.value_or(static_cast<std::int32_t>(6 + nNewerBytes));
    return TFields().I32(size).U8(static_cast<std::uint8_t>(cExchange)).U8(nFeed).Zeros(nNewerBytes);
  }
};

// An item of the second reserved block of a login result's head.
struct InfoReservedItem {
  std::int32_t nFirst = 0;
  std::string strText;
  std::int32_t nSecond = 0;
  std::uint16_t nLast = 0;
};

// The reserved blocks of a login result's head, which the library skips by their counts and lengths: a count of
// 4-byte fields, a count of items, and a text.
struct InfoReservedHead {
  std::vector<std::int32_t> lstFields;
  std::vector<InfoReservedItem> lstItems;
  std::string strText;

  TFields Fields() const {
    TFields fields;
    fields.U16(static_cast<std::uint16_t>(lstFields.size()));
    for (const std::int32_t field : lstFields) fields.I32(field);
    fields.U16(static_cast<std::uint16_t>(lstItems.size()));
    for (const InfoReservedItem& item : lstItems) {
      fields.I32(item.nFirst).Text16(item.strText).I32(item.nSecond).U16(item.nLast);
    }
    return fields.Text16(strText);
  }
};

// The result of a login up to its tail.
inline TFields LoginResultHead(std::uint8_t code, std::string_view message = "", const InfoReservedHead& head = {}) {
  return TFields().U8(code).Text16(message).Append(head.Fields());
}

// An accepted login. With a token in it, none is awaited afterwards; what follows the token is there only when a
// currency is given. The texts and bytes between the head and the token are of no use to the library.
struct InfoAcceptedLogin {
  std::string strMessage;
  InfoReservedHead head;
  std::string strReserved;
  std::string strUnused;
  std::string strToken = "t";
  std::optional<std::uint8_t> nCurrency;
  std::vector<InfoExchange> lstExchanges;
  std::optional<double> dtPassExpiration;

  TFields Fields() const {
    TFields fields = LoginResultHead(0, strMessage, head).Text16(strReserved).U8(0).Zeros(1 + 8);
    fields.Zeros(2).Text16(strUnused).Text16(strToken);
    if (!nCurrency) return fields;
    fields.U8(*nCurrency).U16(static_cast<std::uint16_t>(lstExchanges.size()));
    for (const InfoExchange& exchange : lstExchanges) fields.Append(exchange.Fields());
    if (dtPassExpiration) fields.Double(*dtPassExpiration);
    return fields;
  }
  TBytes Bytes() const { return FromServer(TInfoFromServer::LoginResult, Fields()); }
};

// A login refused, or answered with another kind of result, and what that kind carries after the head.
inline TBytes LoginResult(std::uint8_t code, std::string_view message = "", const TFields& tail = {}) {
  return FromServer(TInfoFromServer::LoginResult, LoginResultHead(code, message).Append(tail));
}

// The tail of a result that names the hash that the server wants.
inline TFields LoginHashTail(std::int32_t nHashType, std::string_view strHashParam) {
  return TFields().I32(nHashType).Text16(strHashParam);
}

// The tail of a result that asks for a second factor: the PIN's digits and its characters.
inline TFields LoginPinTail(std::uint8_t nDigits, std::uint8_t nCharSet) { return TFields().U8(nDigits).U8(nCharSet); }

// --- The connection's upkeep -----------------------------------------------------------------------------------------

inline TBytes InfoImAlive(double dtServerTime) {
  return FromServer(TInfoFromServer::ImAlive, TFields().Double(dtServerTime));
}

// The client's acknowledgement of the server's last ImAlive, which names its time.
inline TBytes InfoAck(double dtServerTime) { return ToServer(TInfoToServer::Ack, TFields().Double(dtServerTime)); }

inline TBytes InfoLogout(std::uint8_t nCloseReason) {
  return FromServer(TInfoFromServer::Logout, TFields().U8(nCloseReason));
}

// The server asks for a day's logs (type 1) or the configuration file (type 0), from and to a date, and says whether
// it acknowledges each packet of the upload.
struct InfoLogRequest {
  std::uint8_t LogRequestType = 1;  // TLogRequestType
  double dtStart = 0;
  double dtEnd = 0;
  bool bSupportsAck = false;

  TBytes Bytes() const {
    return FromServer(TInfoFromServer::LogRequest,
                      TFields().U8(LogRequestType).Double(dtStart).Double(dtEnd).U8(bSupportsAck));
  }
};

// The server ends the session: a reserved byte, the result, a text for the user and, when the message holds them,
// the action type and the message type.
inline TBytes InfoHardLogout(std::uint8_t nResult, std::string_view strMessage,
                             std::optional<std::uint8_t> nActionType = std::nullopt,
                             std::optional<std::uint8_t> nMessageType = std::nullopt) {
  TFields fields = TFields().U8(0).U8(nResult).Text16(strMessage);
  if (nActionType) fields.U8(*nActionType);
  if (nMessageType) fields.U8(*nMessageType);
  return FromServer(TInfoFromServer::HardLogout, fields);
}

// The server has nothing newer than the file of that service that the client announced.
inline TBytes InfoServerConfigAck(std::uint8_t nService, double dtVersion, std::string_view strName) {
  return FromServer(TInfoFromServer::ServerConfigAck, TFields().U8(0).U8(nService).Double(dtVersion).Text16(strName));
}

// The platforms of the user's sessions, one byte each, with their host names.
struct InfoLoginCount {
  std::vector<std::uint8_t> lstPlatforms;
  std::string strHostNames;

  TBytes Bytes() const {
    TFields body;
    body.U8(0).U8(static_cast<std::uint8_t>(lstPlatforms.size()));
    for (const std::uint8_t platform : lstPlatforms) body.U8(platform);
    return FromServer(TInfoFromServer::LoginCount, body.Text16(strHostNames));
  }
};

// --- The server's files, and the versions of them that the client announces after the login --------------------------

// A chunk of a file: its text deflated, behind the two-byte size of what the deflating made.
inline TFields FileChunk(std::string_view text) {
  const TBytes stream = sandbox::Deflate(TBytes(text.begin(), text.end()));
  return TFields().U16(static_cast<std::uint16_t>(stream.size())).Raw(stream);
}

// A part of the agents, time zone, holiday or quotation grid file. The last part of the agents file ends with the
// file's digest, which an older server leaves out.
struct FilePart {
  TInfoFromServer file = TInfoFromServer::TimeZoneFile;
  bool bLastPart = false;
  std::string strText;
  std::optional<std::string> digest;

  TBytes Bytes() const {
    TFields body = TFields().U8(bLastPart).Append(FileChunk(strText));
    if (digest) body.Text16(*digest);
    return FromServer(file, body);
  }
};

// A part of the market hours of one exchange, named by a text. The last part ends with the file's version, which an
// older server leaves out.
struct MarketHoursPart {
  std::string strExchange = "B";
  bool bLastPart = false;
  std::string strText;
  std::optional<std::uint16_t> version;

  TBytes Bytes() const {
    TFields body = TFields().U8(bLastPart).Text16(strExchange).Append(FileChunk(strText));
    if (version) body.U16(*version);
    return FromServer(TInfoFromServer::MarketHoursFile, body);
  }
};

// A part of the server list of one service: the service, the chunk's size, whether this is the last part, and the
// chunk.
struct ServerListPart {
  std::uint8_t nService = 0;  // BrivantoServiceType
  bool bLastPart = false;
  std::string strText;

  TBytes Bytes() const {
    const TBytes stream = sandbox::Deflate(TBytes(strText.begin(), strText.end()));
    return FromServer(TInfoFromServer::ServerListFile,
                      TFields().U8(nService).U16(static_cast<std::uint16_t>(stream.size())).U8(bLastPart).Raw(stream));
  }
};

// The agents file's date and digest; without a file, no digest.
inline TBytes AgentsVersionRequest(double dtVersion, std::string_view strDigest = {}) {
  return ToServer(TInfoToServer::AgentsVersion, TFields().Double(dtVersion).Text16(strDigest));
}

inline TBytes MarketHoursRequest(char cExchange, std::uint16_t nFormat, double dtVersion) {
  return ToServer(TInfoToServer::MarketHoursVersion,
                  TFields().Double(dtVersion).U16(1).U8(static_cast<std::uint8_t>(cExchange)).U16(nFormat));
}

inline TBytes TimeZoneVersionRequest(std::int32_t nVersion) {
  return ToServer(TInfoToServer::TimeZoneVersion, TFields().I32(nVersion));
}

inline TBytes ServerConfigVersionRequest(std::uint8_t nService, double dtVersion, std::string_view strName) {
  return ToServer(TInfoToServer::ServerConfigVersion, TFields().U8(nService).Double(dtVersion).Text16(strName).U8(1));
}

inline TBytes HolidayVersionRequest(double dtVersion) {
  return ToServer(TInfoToServer::HolidayVersion, TFields().Double(dtVersion));
}

inline TBytes QuotationGridVersionRequest(double dtVersion) {
  return ToServer(TInfoToServer::QuotationGridVersion, TFields().Double(dtVersion));
}

// --- Tokens and passwords --------------------------------------------------------------------------------------------

inline TBytes TokenAnswer(std::string_view strToken, std::uint8_t nResult = 0) {
  return FromServer(TInfoFromServer::CreateToken, TFields().U8(0).U8(nResult).Text16("").Text16(strToken));
}

// A change of password, with the hashes of the old and the new one and their types.
struct PasswordChange {
  std::string strLogin;
  std::string strOldHash;
  std::string strNewHash;
  std::string strVersion;
  std::int32_t nOldHashType = 1;
  std::int32_t nNewHashType = 1;

  TBytes Bytes() const {
    TFields body;
    body.U8(c_nInfoProduct).U8(c_nInfoService).U8(0).U8(0).Text16(strLogin).Text16(strOldHash).Text16(strNewHash);
    body.U32(0).Raw(strVersion).U8(c_nInfoProtocol).U8(0).I32(nOldHashType).I32(nNewHashType).U32(0).U8(1);
    return ToServer(TInfoToServer::ChangePassword, body);
  }
};

// A password change refused, and the hash types that the server wants instead: the new password's first.
inline TBytes PasswordChangeResult(std::uint8_t nResult, std::string_view strMessage, std::int32_t nNewHashType,
                                   std::int32_t nOldHashType) {
  return FromServer(TInfoFromServer::PasswordChange,
                    TFields().U8(nResult).Text16(strMessage).I32(nNewHashType).I32(nOldHashType));
}

inline TBytes PasswordRecovery(std::string_view strLogin, std::string_view strEmail, std::string_view strVersion) {
  TFields body;
  body.U8(c_nInfoProduct).U8(c_nInfoService).U8(0).U8(0).Text16(strLogin).U8(0).Text16(strEmail);
  return ToServer(TInfoToServer::RecoverPassword, body.U32(0).Raw(strVersion).U8(0));
}

inline TBytes PasswordRecoveryResult(std::uint8_t nResult, std::string_view strMessage) {
  return FromServer(TInfoFromServer::PasswordRecover, TFields().U8(nResult).Text16(strMessage));
}

inline TBytes PasswordRulesRequest() {
  return ToServer(TInfoToServer::PasswordRules, TFields().U8(c_nInfoProtocol).U32(0).U8(c_nInfoProduct).U8(1).I32(0));
}

// The rules of a new password; a result other than 0 carries none.
struct PasswordRules {
  std::int32_t nMinLength = 0;
  std::int32_t nMinDigits = 0;
  std::int32_t nMinUpperCase = 0;
  std::int32_t nMinLowerCase = 0;
  std::int32_t nMinSpecialChar = 0;
  std::uint8_t nHashType = 0;
  std::string strHashParam;

  TBytes Bytes() const {
    TFields body;
    body.U8(0).I32(nMinLength).I32(nMinDigits).I32(nMinUpperCase).I32(nMinLowerCase).I32(nMinSpecialChar);
    return FromServer(TInfoFromServer::PasswordRules, body.U8(nHashType).Text16(strHashParam));
  }
};

// A single sign-on answer: its text, in base 64 as the server sends it.
inline TBytes SSOToken(std::string_view strText) {
  return FromServer(TInfoFromServer::SSOToken, TFields().U16(0).Text16(strText));
}

// --- Surveys ---------------------------------------------------------------------------------------------------------

// What a survey request asks, or its answer answers.
enum class TSurveyKind : std::uint8_t { Nps = 1, AvailableSurvey = 2, SubmitAnswers = 3, AnswersResult = 128 };

inline constexpr std::uint8_t c_nSurveyDeliveryVersion = 3;
inline constexpr std::uint8_t c_nNpsToggleVersion = 2;

// The head of a survey request or of its answer: the version, the request id, whether the packet is the last, the
// kind and the payload's version.
inline TFields SurveyHead(std::int64_t nRequestID, TSurveyKind kind, std::uint8_t nPayloadVersion = 1) {
  return TFields()
      .U8(c_nSurveyDeliveryVersion)
      .I64(nRequestID)
      .U8(1)
      .U8(static_cast<std::uint8_t>(kind))
      .U8(nPayloadVersion);
}

inline TBytes SurveyAnswer(std::int64_t nRequestID, TSurveyKind kind, const TFields& payload) {
  return FromServer(TInfoFromServer::Survey, SurveyHead(nRequestID, kind).Append(payload));
}

inline TBytes SurveyRequest(std::int64_t nRequestID, TSurveyKind kind, const TFields& payload) {
  return ToServer(TInfoToServer::Survey, SurveyHead(nRequestID, kind).Append(payload));
}

// Whether the server offers the NPS survey, and the submission it belongs to.
inline TBytes NpsToggle(bool bShow, std::string_view strSubmissionID) {
  return FromServer(TInfoFromServer::Survey, TFields().U8(c_nNpsToggleVersion).U8(bShow).Text16(strSubmissionID));
}

// The payloads of the survey answers and requests, after their head.

// The query for the surveys on offer: the language to have them in.
inline TFields AvailableSurveyQuery(std::uint8_t nLanguage) { return TFields().U8(nLanguage); }

// Whether the NPS survey is offered, and the submission that an answer to it names.
inline TFields NpsOffer(bool bShow, std::string_view strSubmissionID) {
  return TFields().U8(bShow).Text16(strSubmissionID);
}

// An answer to the NPS survey: its submission, its score and feedback, and when it was sent.
struct NpsAnswer {
  std::string strSubmissionID;
  std::uint16_t nScore = 0;
  std::string strFeedback;
  double dtSent = 0;

  TFields Fields() const {
    return TFields().Text16(strSubmissionID).U8(0).U16(nScore).Text16(strFeedback).Double(dtSent);
  }
};

// An answer to one question: a text answer carries its text, a yes-or-no one its flag.
struct SurveyQuestionAnswer {
  static constexpr std::uint8_t c_nText = 1;
  static constexpr std::uint8_t c_nBoolean = 2;
  std::int64_t nQuestionID = 0;
  std::uint8_t nType = c_nText;
  std::string strText;
  bool bAnswer = false;

  TFields Fields() const {
    TFields fields;
    fields.I64(nQuestionID).U8(nType);
    if (nType == c_nText) fields.Text16(strText);
    if (nType == c_nBoolean) fields.U8(bAnswer);
    return fields;
  }
};

// The answers to a survey, all in one packet, in the user's language.
struct SurveyAnswers {
  std::int64_t nSurveyID = 0;
  std::uint8_t nLanguage = 0;
  std::vector<SurveyQuestionAnswer> lstAnswers;

  TFields Fields() const {
    const auto count = static_cast<std::uint16_t>(lstAnswers.size());
    TFields fields;
    fields.I64(nSurveyID).U16(count).U8(nLanguage).U16(count);
    for (const SurveyQuestionAnswer& answer : lstAnswers) fields.Append(answer.Fields());
    return fields;
  }
};

// Whether the server took a survey's answers, and what it says of them.
inline TFields SurveyAnswersResult(bool bSuccess, std::string_view strMessage) {
  return TFields().U8(bSuccess).Text16(strMessage);
}

// --- The log upload --------------------------------------------------------------------------------------------------

// The server asks for a log: its type, and with the dates the period; a request that also says so takes
// acknowledgements.
struct LogRequest {
  std::uint8_t nType = 1;
  std::optional<std::pair<double, double>> period;
  bool bSupportsAck = false;

  TBytes Bytes() const {
    TFields body;
    body.U8(nType);
    if (period) body.Double(period->first).Double(period->second);
    if (bSupportsAck) body.U8(1);
    return FromServer(TInfoFromServer::LogRequest, body);
  }
};

// The server took the packets so far, or tells the upload to stop.
inline TBytes LogPacketAck(bool bStop = false) {
  return FromServer(TInfoFromServer::LogPacketAck, TFields().U16(0).U8(bStop));
}

}  // namespace velmar::test::info
