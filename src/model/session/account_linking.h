// Linking an account at a broker or an exchange to the login: the requests, their answers and their status texts.
// Plain values, owned by whoever receives them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "platform/date_time.h"
#include "platform/message.h"

namespace velmar {

VELMAR_ENUM(TApiAuthResult, std::uint8_t, aarAuthOK, aarAuthFailed, aarAuthError, aarNeedToken);
VELMAR_ENUM(TOnboardStatus, std::uint8_t, osUnknown, osAccountReady, osAccountWithoutBalance, osAccountAvailable,
            osFail);

// The state of a linked account.
VELMAR_ENUM(TApiAccountStatus, std::uint8_t, asApproving, asActive, asInactive, asCanceled, asRejected, asProcessing);
// The state of a link request. At BackOffice it awaits the check whose outcome is a TApiBackOfficeStatus.
VELMAR_ENUM(TApiAccountStatusReq, std::uint8_t, Requested, Approved, Rejected, Canceled, AutomaticallyApproved,
            BackOffice);
VELMAR_ENUM(TApiBackOfficeStatus, std::uint8_t, AwaitingProcess, SuccessfulConsult, AccountNoExist, BankError,
            NotDecryptKey, KeyDeniedByMarketAPI, DuplicateAPIKey, KeyNoPermission);

// atCripto is an exchange account that is linked by API key.
VELMAR_ENUM(TApiAccountType, std::uint8_t, atDefault, atCripto);

// The fields of a request that a broker's rules can name.
VELMAR_ENUM(TApiRuleField, std::uint8_t, arfBroker, arfEnvironmentID, arfAccount, arfDocument, arfApiID, arfApiSecret,
            arfAccessKey, arfDescription, arfApiPassphrase, arfEmail, arfName, arfUserName, arfUnknown = 255);
VELMAR_ENUM(TApiIdentType, std::uint8_t, itInteger, itString);

// How a broker wants the secrets of an account encrypted.
struct TApiCriptoAlgorithm {
  std::int32_t nId = 0;
  std::string strPublicKey;
  std::string strAlgo;
};

struct TApiRequestRules {
  bool bRequired = false;
  TApiIdentType itIdentType = TApiIdentType::itInteger;

  bool operator==(const TApiRequestRules&) const = default;
};

using TApiRuleMap = std::map<TApiRuleField, TApiRequestRules>;

// A broker whose accounts can be linked.
struct TApiBrokerInfo {
  std::string strValue;   // its name as shown
  std::string strRegExp;  // what an account number must match
  std::string strInstructionMsg;
  std::int32_t nKey = 0;
  std::int32_t nAlgorithmId = 0;
  std::int32_t nCriptoAlgorithmID = 0;  // below 1: none
  std::optional<TApiCriptoAlgorithm> pCriptoAlgorithm;
  std::optional<TApiRuleMap> dctRequestRules;  // absent when the broker states no rules
};

// One link request and its state.
struct TApiAccountRequest {
  bool bStatus = false;  // the answer was valid
  std::string strBroker;
  std::string strAccount;
  std::int32_t nRequestID = -1;  // -1: none
  TApiAccountStatusReq asrStatus{};
  TApiBackOfficeStatus bsBackOfficeStatus{};
  std::string strBackOfficeDescription;
  TDateTime dtRequestedAt = 0;
  TDateTime dtUpdatedAt = 0;
  TDateTime dtValidatedAt = 0;
  std::string strAccountID;
  std::int32_t nInstanciaSoftwareID = 0;
  std::string strRejectReason;
};

struct TApiAccountResponse {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strName;
  std::string strDescription;
  std::int32_t nRequestID = 0;
  bool bStatus = false;
  std::string strMessage;
  TOnboardStatus osOnboardStatus = TOnboardStatus::osUnknown;
  std::string strDocument;
};

// One linked or pending account.
struct TApiAcountInfo {
  std::string strBroker;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strName;
  TApiAccountStatus asStatus{};
  TDateTime dtLastUpdate = 0;
  bool bSimulator = false;
  std::string strApiID;
  std::int32_t nRotBrokerID = 0;
  std::int32_t nEnvironmentID = 0;
  std::int32_t nInstanciaID = 0;
  std::int32_t nRequestId = -1;  // -1: no request is open
  std::string strDescription;
  std::int32_t nBackOffStatus = 0;
  std::string strBackOffDescription;
};

// Asks for an account to be linked. Key, secret and passphrase are its API credentials: never log them.
struct TApiAddAcount {
  TApiAccountType atAccountType = TApiAccountType::atDefault;
  std::int32_t nBroker = 0;
  std::string strBrokerName;
  std::string strAccount;
  std::string strName;
  std::string strDocument;
  std::string strKey;
  std::string strSecret;
  std::string strPassphrase;
  std::string strEmail;
  std::int32_t nAlgorithmID = 0;
  std::string strDescription;
  std::int32_t nRequestID = 0;
  std::int32_t nEnviromentID = 0;
  std::uint8_t akKeyType = 0;
  std::string strUserName;
};

// The account or link request that is to be cancelled or deleted.
struct TApiCancelAccount {
  std::string strAccount;
  std::int32_t nEnvironmentID = 0;
  std::int32_t nRotBrokerID = 0;
  std::int32_t nBrokerID = 0;
  std::int32_t nRequestID = 0;
};

struct TApiUpdateAccountName {
  std::string strAccount;
  std::string strNewName;
};

// A request that waits for the one in progress.
struct PendingRequestRec {
  TMessage MsgRec;
};

// Asks for an RSA key to be generated for a broker.
struct TApiKeyRSARequest {
  std::int32_t nBroker = 0;
};

struct TApiKeyRSAPending {
  std::int64_t nRequestID = 0;
  TApiKeyRSARequest akrRequest;
  bool bSent = false;
};

struct TApiKeyRSAResult {
  bool bStatus = false;
  std::string strPublicKey;
  TApiKeyRSARequest akrRequest;
};

std::string ApiAuthResultToString(TApiAuthResult result);
std::string ApiKeyRSARequestToString(const TApiKeyRSARequest& request);
std::string ApiKeyRSAPendingToString(const TApiKeyRSAPending& pending);
std::string ApiKeyRSAResultToString(const TApiKeyRSAResult& result);

// Translated; empty for an unknown value.
std::string ApiAccountStatusToText(TApiAccountStatus status);
std::string ApiAccountStatusReqToText(TApiAccountStatusReq status);
std::string ApiBackOfficeStatusToText(TApiBackOfficeStatus status);

// By its exact JSON name.
TApiRuleField ApiRuleFieldOfName(std::string_view name);

// Replaces the broker's rules with those of a JSON object such as {"account": ["required", "string"]}. Throws
// EInvalidCast when a known field's value is not an array.
void ParseApiRequestRules(TApiBrokerInfo& broker, std::string_view json);

}  // namespace velmar
