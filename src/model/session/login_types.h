// What the servers answer to logins and password requests, and the orders that they send about a session. Plain
// values, built on a client thread and posted to the login manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/enum_names.h"
#include "core/service_codes.h"
#include "model/session/encrypted_string.h"
#include "model/session/server_exchange.h"
#include "platform/date_time.h"

namespace velmar {

class TFile;

// actNone is no wire value: it marks a connection that has had no answer yet.
VELMAR_ENUM(TLoginResultCode, std::uint8_t, actOK = 0, actInvalidCode = 1, actError = 4, actRelogin = 6,
            actBlockedPass = 8, actInvalidPass = 9, actValidationOK = 10, actWrongService = 11, actExpiredPass = 12,
            actWrongPass = 14, actConnError = 16, actBlockedVersion = 17, actImproperAuth = 18, actInvalidToken = 19,
            actExpiredToken = 20, act2FA = 22, actWrongPIN = 23, actWrongToken = 24, actUnsafeConnection = 28,
            actSAMLRedirect = 30, actLogoutBlocked = 31, actWrongAlgo = 32, actNone = 255);

// The characters that a second-factor code may hold.
VELMAR_ENUM(TCharSet, std::uint8_t, csNumbers, csNumbersAndLetters);

VELMAR_ENUM(TLogRequestType, std::uint8_t, lrtConfigFile, lrtLogFile);

// "OK", "WrongPass", ..., or the number of a code without a text.
std::string LoginResultToString(TLoginResultCode code);
// For the reason byte of an Info logout.
std::string LogoutResultToString(std::uint8_t reason);
std::string LogRequestTypeToString(TLogRequestType type);

struct LoginInfoType {
  TLoginResultCode LoginResult = TLoginResultCode::actOK;
  std::string strMessage;
  std::uint8_t nQtd2FA = 0;  // the length of the second-factor code
  TCharSet csValidCharSet = TCharSet::csNumbers;
  std::string strToken;
  bool bBypassRetry = false;
  bool bHardLogout = false;
  std::uint8_t nCurrency = 0;
  TServerExchanges arExchanges;
  TDateTime dtPassExpiration = 0;
  std::string strSAMLRequestID;
  std::string strSAMLRedirectURL;
  bool bFromServerClock = false;
};

struct TPasswordResult {
  TLoginResultCode LoginResult = TLoginResultCode::actOK;
  std::string strMessage;
};

// A connection's login flags after an answer.
struct TLoginResultState {
  TLoginResultCode actResult = TLoginResultCode::actOK;
  std::string strActMsg;
  BrivantoServiceType nstService{};
  std::int32_t nClientIndex = 0;
  bool bWasLogged = false;
  bool bLogged = false;
  bool bHardLogout = false;
  bool bHardLogin = false;
};

struct THardLogoutRec {
  BrivantoServiceType nstService{};
  std::int32_t nClientIndex = 0;
  TLoginResultCode actResult = TLoginResultCode::actOK;
  std::string strMessage;
  // Optional trailing bytes of the server's message, passed on uninterpreted.
  std::uint8_t atActionType = 0;
  std::uint8_t mtMessageType = 0;
};

class TByteReader;

// A hard-logout message of the Info and Zephel servers, from after its reserved byte: the result, the message as
// 16-bit-prefixed ANSI, then the two optional bytes.
THardLogoutRec ReadHardLogout(TByteReader& in, BrivantoServiceType service, std::int32_t clientIndex);

// A single-sign-on code, to be exchanged for a token.
struct TSSOInfo {
  std::string strCode;
  std::string strUrlCallback;
  std::string strCodeVerifier;
};

// A broker account to move to this user, with the credentials of the account there.
struct TVoskMigrateAccountDataRequest {
  std::int64_t nRequestID = 0;
  std::int32_t nBrokerID = 0;
  std::string strLogin;
  TEncryptedString strPassword;
};

struct TVoskMigrateAccountResult {
  std::int64_t nRequestID = 0;
  std::int16_t nResult = 0;
  std::string strResult;
};

// The server's request for a log or configuration file.
struct TLogRequest {
  std::int64_t nLocalRequestID = 0;
  TDateTime dtFrom = 0;
  TDateTime dtTo = 0;
  TLogRequestType lrtType = TLogRequestType::lrtConfigFile;
  bool bSupportsAck = false;
  std::shared_ptr<TFile> hFileHandle;  // null until the file to upload is open
  std::string strFilePath;
  bool bExtraFilesDone = false;
  std::string strExtraFiles;
};

}  // namespace velmar
