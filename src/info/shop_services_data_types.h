// The records of the Info server's shop services, through which a user links broker accounts to the platform. Plain
// values: a request belongs to the shop decoder once it is handed over, an answer to whoever receives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/translator.h"
#include "model/session/account_linking.h"
#include "model/session/login_types.h"
#include "platform/date_time.h"

namespace velmar {

// A field that a broker's form must or may carry, and of which kind.
struct TRules {
  std::uint8_t nRuleField = 0;
  bool bRequired = false;
  std::uint8_t nType = 0;
};

struct TBrokerListRec {
  std::int32_t nCriptoAlgorithmID = 0;
  std::string strValue;
  std::int32_t nKey = 0;
  std::string strRegExp;
  std::uint8_t nCriptoByte = 0;
  std::string strInstuctionMsg;
  std::string strAlgo;
  std::string strPublicKey;
  std::uint8_t nRulesCount = 0;
  std::vector<TRules> lstRules;
};

struct TAccountListRec {
  std::int32_t nBrokerID = 0;
  std::string strBrokerName;
  std::string strAccountID;
  std::string strAccountName;
  TApiAccountStatus asStatus{};
  TDateTime dtLastUpdate = 0;
  bool bSimulator = false;
  std::string strApiID;
  std::int32_t nRotBrokerID = 0;
  std::int32_t nEnvironmentID = 0;
  std::int32_t nInstanceID = 0;
  std::int32_t nRequestID = 0;
  std::string strDescription;
  std::int32_t nBackOffStatus = 0;
  std::string strBackOffDescription;
};

// Key, secret and passphrase are the account's API credentials: they go to the server and never to a log.
struct TAddAccountRequest {
  TApiAccountType nAccountType{};
  std::int32_t nBroker = 0;
  std::string strAccount;
  std::string strDocument;
  std::string strName;
  std::string strEmail;
  std::int32_t nAlgorithmID = 0;
  std::string strKey;
  std::string strSecret;
  std::string strPassphrase;
  std::string strDescription;
  std::string strUserName;
  std::uint8_t nKeyType = 0;
};

struct TAddAccountResponse {
  std::int64_t nSolicitacaoRoteamentoID = 0;
  TApiAccountType nAccountType{};
  std::int32_t nBroker = 0;
  std::string strAccount;
  TApiAccountStatus asStatus{};
  std::uint16_t nStatus = 0;
  std::string strMessage;
  TOnboardStatus nOnboardStatus{};
};

struct TCancelActiveAccountRequest {
  std::int32_t nEnvironmentID = 0;
  std::string strAccountID;
};

struct TCancelActiveAccountResponse {
  std::int32_t nRotBrokerID = 0;
  std::string strAccountID;
  std::uint16_t nStatus = 0;
  std::string strMessage;
};

struct TCancelRequestAccountRequest {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int32_t nSolicitacaoRoteamentoID = 0;
};

struct TCancelRequestAccountResponse {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int32_t nSolicitacaoRoteamentoID = 0;
  TApiAccountStatus asStatus{};
  std::uint16_t nStatus = 0;
  std::string strMessage;
};

struct TDeleteRequestAccountRequest {
  std::int32_t nRequestID = 0;
};

struct TDeleteRequestAccountResponse {
  std::int32_t nRequestID = 0;
  std::uint16_t nStatus = 0;
  std::string strMessage;
};

struct TAccountStatusRequest {
  std::int32_t nRequestID = 0;
};

struct TAccountStatusResponse {
  std::int32_t nRequestID = 0;
  std::string strAccountID;
  std::uint16_t nStatus = 0;
  std::string strMessage;
  TApiAccountStatusReq asrStatus{};
  TApiBackOfficeStatus bsBackOfficeStatus{};
  std::string strBackOfficeDescription;
  TDateTime dtRequestedAt = 0;
  TDateTime dtUpdatedAt = 0;
  TDateTime dtValidatedAt = 0;
  std::int32_t nInstanciaSoftwareID = 0;
};

struct TShopResultLanguage {
  bool bSuccess = false;
  std::string strMessage;
  TVelmarLanguage plLanguage{};
};

// For logs: "Approving" ... "Processing", "None" for 255, else the number.
std::string ShopAccountStatusToText(TApiAccountStatus status);
// "Default", "Cripto", "None" for 255, else the number.
std::string ShopAccountTypeToText(TApiAccountType type);

}  // namespace velmar
