// The frames of the account-linking service on the routing connection, by name. Each message is a record with named
// fields, named as the record that the library writes it from or reads it into names them; Body() gives what follows
// the request's version or the answer's inner type. The numbers are written here from the protocol, not taken from the
// library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/wire.h"

namespace velmar::test::api_key {

using sandbox::TBytes;
using sandbox::TFields;

inline constexpr std::uint8_t c_nRequestOuterID = 12;
inline constexpr std::uint8_t c_nAnswerOuterID = 15;

// The inner types of the requests.
enum class TApiKeyRequest : std::uint8_t {
  AddAccount = 0,
  CancelActiveAccount = 1,
  GetAccountList = 2,
  GetBrokerList = 3,
  GetAccountStatus = 4,
  CancelRequest = 5,
  DeleteRequest = 6,
  UpdateAccountName = 7,
  GenerateRSAKey = 9,
};

// The inner types of the answers.
enum class TApiKeyAnswer : std::uint8_t {
  ResultApiGateway = 1,
  BrokerList = 2,
  AccountList = 3,
  AccountStatus = 4,
  CancelRequest = 5,
  DeleteRequest = 6,
  UpdateAccount = 7,
  StatusPemryAccount = 8,
  GenerateRSAKey = 9,
};

// A request's frame: its id, inner type, id again and version, then its body.
inline TBytes Request(std::int64_t nRequestID, TApiKeyRequest type, std::uint8_t nVersion, const TFields& body) {
  return sandbox::Frame(
      c_nRequestOuterID,
      TFields().I64(nRequestID).U8(static_cast<std::uint8_t>(type)).I64(nRequestID).U8(nVersion).Append(body));
}

// The body of an add-account or account-update request: an exchange's account (type 1) sends its key, secret and
// passphrase, and in an update its environment; a broker's account its holder.
struct AddAccountRequest {
  std::uint8_t atAccountType = 0;  // TApiAccountType
  std::int32_t nBroker = 5;
  std::int32_t nAlgorithmID = 2;
  std::string strAccount = "123";
  std::string strName = "Ana";
  std::string strDocument = "doc";
  std::string strKey = "k";
  std::string strSecret = "s";
  std::string strPassphrase = "pp";
  std::string strDescription = "d";
  std::optional<std::int32_t> nEnviromentID;  // the update only
  std::uint8_t akKeyType = 1;

  TFields Body() const {
    TFields fields = TFields().U8(atAccountType).I32(nBroker).I32(nAlgorithmID);
    if (atAccountType != 1) return fields.Text16(strAccount).Text16(strName).Text16(strDocument).Text16(strKey);
    fields.Text16(strAccount).Text16(strKey).Text16(strSecret).Text16(strPassphrase).Text16(strDescription);
    if (nEnviromentID) fields.I32(*nEnviromentID);
    return fields.U8(akKeyType);
  }
};

// The body of a request to cancel an active account.
struct CancelActiveAccountRequest {
  std::string strAccount = "123";
  std::int32_t nRotBrokerID = 8;

  TFields Body() const { return TFields().Text16(strAccount).I32(nRotBrokerID); }
};

// The body of a request to cancel a link request.
struct CancelLinkRequest {
  std::int32_t nBrokerID = 5;
  std::string strAccount = "123";
  std::int32_t nRequestID = 44;

  TFields Body() const { return TFields().I32(nBrokerID).Text16(strAccount).I32(nRequestID); }
};

// An answer's frame, behind two bytes that are not read.
inline TBytes Answer(TApiKeyAnswer type, const TFields& body) {
  return sandbox::Frame(c_nAnswerOuterID, TFields().U16(0).U8(static_cast<std::uint8_t>(type)).Append(body));
}

// The result of an add-account request.
struct AddAccountResult {
  bool bStatus = true;
  std::string strMessage = "ok";
  std::int32_t nRequestID = 12;

  TFields Body() const { return TFields().U8(bStatus).Text16(strMessage).I32(nRequestID); }
};

// A broker of the broker list, as the joined chunks hold it.
struct BrokerEntry {
  std::int32_t nCriptoAlgorithmID = 2;
  std::string strValue;
  std::int32_t nKey = 77;
  std::string strRegExp = "^\\d+$";
  std::string strInstructionMsg = "how";
  std::string strAlgo = "RSA";
  std::string strPublicKey = "KEY";
  std::string strRequestRules = "{}";

  TFields Fields() const {
    return TFields()
        .Zeros(5)  // not read
        .I32(nCriptoAlgorithmID)
        .Text16(strValue)
        .I32(nKey)
        .Text16(strRegExp)
        .Zeros(1)  // not read
        .Text16(strInstructionMsg)
        .Text16(strAlgo)
        .Text16(strPublicKey)
        .Text16(strRequestRules)
        .Zeros(1);  // not read
  }
};

// A chunk of the broker list; its stated size is the chunk's own unless given.
struct BrokerListChunk {
  std::int64_t nRequestID = 0;
  std::int32_t nIndex = 0;
  std::string strChunk;
  std::optional<std::int32_t> nSize;
  bool bLast = true;

  TFields Body() const {
    return TFields()
        .I64(nRequestID)
        .I32(nIndex)
        .I32(nSize.value_or(static_cast<std::int32_t>(strChunk.size())))
        .Raw(strChunk)
        .U8(bLast);
  }
};

// One account of the account list: active, last updated at 45,000.5.
struct AccountListEntry {
  std::int64_t nRequestID = 0;
  std::int32_t nBrokerID = 5;
  std::string strBroker = "Broker";
  std::string strAccount;
  std::string strName = "Name";
  std::int32_t asStatus = 1;  // TApiAccountStatus
  double dtLastUpdate = 45'000.5;
  bool bSimulator = true;
  std::string strApiID = "api";
  std::int32_t nRotBrokerID = 8;
  std::int32_t nEnvironmentID = 2;
  std::int32_t nInstanciaID = 3;
  std::int32_t nRequestId = -1;
  std::string strDescription = "desc";
  std::int32_t nBackOffStatus = 4;
  std::string strBackOffDescription = "bo";
  bool bLast = false;

  TFields Body() const {
    return TFields()
        .I64(nRequestID)
        .I32(nBrokerID)
        .Text16(strBroker)
        .Text16(strAccount)
        .Text16(strName)
        .I32(asStatus)
        .Double(dtLastUpdate)
        .U8(bSimulator)
        .Text16(strApiID)
        .I32(nRotBrokerID)
        .I32(nEnvironmentID)
        .I32(nInstanciaID)
        .I32(nRequestId)
        .Text16(strDescription)
        .I32(nBackOffStatus)
        .Text16(strBackOffDescription)
        .Zeros(1)  // not read
        .U8(bLast);
  }
};

// The state of a link request: in the back office, whose account does not exist.
struct AccountStatus {
  bool bStatus = true;
  std::int32_t nRequestID = 12;
  std::int32_t asrStatus = 5;           // TApiAccountStatusReq
  std::int32_t bsBackOfficeStatus = 2;  // TApiBackOfficeStatus
  std::string strBackOfficeDescription = "bod";
  double dtRequestedAt = 1;
  double dtUpdatedAt = 2;
  double dtValidatedAt = 3;
  std::string strAccountID = "ACC";
  std::int32_t nInstanciaSoftwareID = 9;
  std::string strRejectReason = "why";

  TFields Body() const {
    return TFields()
        .U8(bStatus)
        .I32(nRequestID)
        .I32(asrStatus)
        .I32(bsBackOfficeStatus)
        .Text16(strBackOfficeDescription)
        .Double(dtRequestedAt)
        .Double(dtUpdatedAt)
        .Double(dtValidatedAt)
        .Text16(strAccountID)
        .I32(nInstanciaSoftwareID)
        .Text16(strRejectReason);
  }
};

// The result of a cancel or delete request.
struct CancelResult {
  bool bStatus = true;
  std::string strMessage = "yes";

  TFields Body() const { return TFields().U8(bStatus).Text16(strMessage); }
};

// The result of an account update.
struct UpdateAccountResult {
  bool bStatus = true;
  std::string strMessage = "yes";
  std::int32_t nRequestID = 2;

  TFields Body() const { return TFields().U8(bStatus).Text16(strMessage).I32(nRequestID); }
};

// The onboarding state of an exchange's account.
struct StatusPemryAccount {
  std::int32_t nBrokerID = 5;
  std::string strAccountID = "ACC";
  std::string strName = "N";
  std::string strDescription = "D";
  std::uint8_t osOnboardStatus = 2;  // TOnboardStatus
  std::string strDocument = "123456789";

  TFields Body() const {
    return TFields()
        .I32(nBrokerID)
        .Text16(strAccountID)
        .Text16(strName)
        .Text16(strDescription)
        .U8(osOnboardStatus)
        .Text16(strDocument);
  }
};

// The answer to an RSA key request.
struct GenerateRSAKeyAnswer {
  std::int64_t nRequestID = 0;
  bool bStatus = true;
  std::string strPublicKey = "PUB";

  TFields Body() const { return TFields().I64(nRequestID).U8(bStatus).Text16(strPublicKey); }
};

}  // namespace velmar::test::api_key
