// The frames of the Info server by name, for tests to script what it sends and to check what it is sent. Each message
// is a record with named fields; Body() gives what follows the Info type, Bytes() the whole frame. The numbers are
// written here from the protocol, not taken from the library, so that a wrong one there shows as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/session/account_linking.h"
#include "model/session/login_types.h"
#include "sandbox/wire.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// --- The files -------------------------------------------------------------------------------------------------------

// A part of a log or configuration file sent to the server (request 12), its bytes deflated.
struct LogPacket {
  static constexpr std::uint8_t c_nRequestID = 12;
  bool bLastPart = false;
  TLogRequestType type = TLogRequestType::lrtConfigFile;
  std::string strStream;
  // Set on the last part as well as when the client waits for an acknowledgement.
  bool bWaitAck = false;

  TBytes Bytes() const {
    return sandbox::Frame(c_nRequestID,
                          TFields().U8(bLastPart).U8(static_cast<std::uint8_t>(type)).Text16(strStream).U8(bWaitAck));
  }
};

// --- The notification centre (requests of Info type 23, answers of type 22) -----------------------------------------

inline constexpr std::uint8_t c_nNotificationRequest = 23;
inline constexpr std::uint8_t c_nNotificationAnswer = 22;

// Byte 6 of a request, after its broker.
enum class TNotificationRequest : std::uint8_t {
  ChannelRequest = 1,
  MessageAction = 3,
  ChecksumRequest = 4,
  HistoryRequest = 5,
};

// Byte 4 of an answer.
enum class TNotificationMessage : std::uint8_t {
  RequestResult = 1,
  ChannelList = 6,
  ChannelCreateResult = 7,
  ChannelBasicInfo = 8,
  ChannelNewMessage = 11,
  ChannelMessageChecksum = 12,
  ChannelMessageHistory = 13,
  ChannelFileDownload = 15,
};

inline TBytes NotificationAnswer(TNotificationMessage type, const TFields& body) {
  return sandbox::Frame(c_nNotificationAnswer, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
}

// A day of a channel's message checksums.
struct NotificationChecksumEntry {
  double dtDate = 0;
  std::uint32_t nChecksum = 0;
};

// The checksums of a channel's days; the answer to a checksum request carries the request id -1.
struct NotificationChecksums {
  std::int64_t nChannelID = 0;
  bool bLastPacket = true;
  std::int64_t nRequestID = -1;
  std::vector<NotificationChecksumEntry> entries;
  std::uint16_t nBrokerID = 0;

  TBytes Bytes() const {
    TFields body;
    body.I64(nChannelID).U8(bLastPacket).I64(nRequestID).U16(static_cast<std::uint16_t>(entries.size()));
    for (const NotificationChecksumEntry& entry : entries) body.Double(entry.dtDate).U32(entry.nChecksum);
    return NotificationAnswer(TNotificationMessage::ChannelMessageChecksum, body.U16(nBrokerID));
  }
};

// --- The strategy store (answers of Info type 31) --------------------------------------------------------------------

inline constexpr std::uint8_t c_nStoreAnswer = 31;

// Byte 4 of an answer.
enum class TStoreAnswer : std::uint8_t {
  MessageResult = 1,
  StrategyList = 2,
  EditOrCreatePlan = 3,
  MediaFile = 4,
  PlanList = 5,
  SearchStrategy = 6,
  Contract = 7,
  GalleryMedia = 8,
  FileAck = 14,
};

// An answer: its type and version, then the body of that type.
inline TBytes StoreAnswer(TStoreAnswer type, std::uint8_t version, const TFields& body) {
  return sandbox::Frame(c_nStoreAnswer, TFields().U8(static_cast<std::uint8_t>(type)).U8(version).Append(body));
}

// --- The shop services (Info type 24) -------------------------------------------------------------------------------

inline constexpr std::uint8_t c_nShop = 24;
// The version that every shop request carries, and that the server's answers carry.
inline constexpr std::uint8_t c_nShopVersion = 0;

// Byte 4 of a shop frame.
enum class TShop : std::uint8_t {
  ChangeLanguage = 1,
  VoskMigrateAccount = 13,
  BrokerList = 14,
  AccountList = 15,
  AddAccount = 16,
  CancelActiveAccount = 17,
  CancelRequestAccount = 18,
  DeleteRequestAccount = 19,
  AccountStatus = 20,
  AccountPendingList = 22,
};

// A shop frame: its inner type, the version and the request id, then the body of that type.
inline TBytes ShopMessage(TShop type, std::int64_t nRequestID, const TFields& body = {}) {
  return sandbox::Frame(c_nShop,
                        TFields().U8(static_cast<std::uint8_t>(type)).U8(c_nShopVersion).I64(nRequestID).Append(body));
}

// An item of a shop list counts its own two-byte length.
inline TFields ShopItem(const TFields& fields) {
  return TFields().U16(static_cast<std::uint16_t>(fields.Size() + 2)).Append(fields);
}

struct ShopRule {
  std::uint8_t nRuleField = 0;
  bool bRequired = false;
  std::uint8_t nType = 0;
};

// An item of the broker list.
struct ShopBroker {
  std::int32_t nCriptoAlgorithmID = 0;
  std::string strValue;
  std::int32_t nKey = 0;
  std::string strRegExp;
  std::uint8_t nCriptoByte = 0;
  std::string strInstuctionMsg;
  std::string strAlgo;
  std::string strPublicKey;
  std::vector<ShopRule> lstRules;

  TFields Item() const {
    TFields fields;
    fields.I32(nCriptoAlgorithmID).Text8(strValue).I32(nKey).Text8(strRegExp).U8(nCriptoByte);
    fields.Text16(strInstuctionMsg).Text8(strAlgo).Text8(strPublicKey).U8(static_cast<std::uint8_t>(lstRules.size()));
    for (const ShopRule& rule : lstRules) fields.U8(rule.nRuleField).U8(rule.bRequired).U8(rule.nType);
    return ShopItem(fields);
  }
};

// An item of the account lists, active or pending.
struct ShopAccount {
  std::int32_t nBrokerID = 0;
  std::string strBrokerName;
  std::string strAccountID;
  std::string strAccountName;
  TApiAccountStatus asStatus = TApiAccountStatus::asApproving;
  double dtLastUpdate = 0;
  bool bSimulator = false;
  std::string strApiID;
  std::int32_t nRotBrokerID = 0;
  std::int32_t nEnvironmentID = 0;
  std::int32_t nInstanceID = 0;
  std::int32_t nRequestID = 0;
  std::string strDescription;
  std::int32_t nBackOffStatus = 0;
  std::string strBackOffDescription;
  // What a newer server adds after the fields this client knows.
  std::size_t nNewerBytes = 0;

  TFields Item() const {
    TFields fields;
    fields.I32(nBrokerID).Text8(strBrokerName).Text8(strAccountID).Text8(strAccountName);
    fields.U8(static_cast<std::uint8_t>(asStatus)).Double(dtLastUpdate).U8(bSimulator).Text8(strApiID);
    fields.I32(nRotBrokerID).I32(nEnvironmentID).I32(nInstanceID).I32(nRequestID).Text8(strDescription);
    fields.I32(nBackOffStatus).Text8(strBackOffDescription).Zeros(nNewerBytes);
    return ShopItem(fields);
  }
};

// A part of a broker or account list. The count is given apart from the items, as the server writes it.
struct ShopList {
  TShop type = TShop::BrokerList;
  std::int64_t nRequestID = 0;
  bool bLastPart = true;
  std::uint16_t nStatus = 0;
  std::string strError;
  std::uint16_t nCount = 0;
  TFields items;

  TBytes Bytes() const {
    return ShopMessage(type, nRequestID,
                       TFields().U8(bLastPart).U16(nStatus).Text8(strError).U16(nCount).Append(items));
  }
};

// The answer to an account added; only a crypto account's carries its onboarding state.
struct ShopAddAccountResponse {
  std::int64_t nMessageRequestID = 0;
  TApiAccountType nAccountType = TApiAccountType::atDefault;
  std::int32_t nBroker = 0;
  std::string strAccount;
  std::int64_t nSolicitacaoRoteamentoID = 0;
  TApiAccountStatus asStatus = TApiAccountStatus::asApproving;
  std::uint16_t nStatus = 0;
  std::string strMessage;
  std::optional<TOnboardStatus> nOnboardStatus;

  TBytes Bytes() const {
    TFields body;
    body.U8(static_cast<std::uint8_t>(nAccountType)).I32(nBroker).Text8(strAccount).I64(nSolicitacaoRoteamentoID);
    body.U8(static_cast<std::uint8_t>(asStatus)).U16(nStatus).Text8(strMessage);
    if (nOnboardStatus) body.U8(static_cast<std::uint8_t>(*nOnboardStatus));
    return ShopMessage(TShop::AddAccount, nMessageRequestID, body);
  }
};

struct ShopAccountStatusResponse {
  std::int64_t nMessageRequestID = 0;
  std::int32_t nRequestID = 0;
  std::string strAccountID;
  std::uint16_t nStatus = 0;
  std::string strMessage;
  TApiAccountStatusReq asrStatus = TApiAccountStatusReq::Requested;
  TApiBackOfficeStatus bsBackOfficeStatus = TApiBackOfficeStatus::AwaitingProcess;
  std::string strBackOfficeDescription;
  double dtRequestedAt = 0;
  double dtUpdatedAt = 0;
  double dtValidatedAt = 0;
  std::int32_t nInstanciaSoftwareID = 0;

  TBytes Bytes() const {
    TFields body;
    body.I32(nRequestID).Text8(strAccountID).U16(nStatus).Text8(strMessage);
    body.U8(static_cast<std::uint8_t>(asrStatus)).U8(static_cast<std::uint8_t>(bsBackOfficeStatus));
    body.Text8(strBackOfficeDescription).Double(dtRequestedAt).Double(dtUpdatedAt).Double(dtValidatedAt);
    body.I32(nInstanciaSoftwareID);
    return ShopMessage(TShop::AccountStatus, nMessageRequestID, body);
  }
};

// The bodies of the shop requests, after their request id.
struct ShopAddAccountRequest {
  TApiAccountType nAccountType = TApiAccountType::atDefault;
  std::int32_t nBroker = 0;
  std::string strAccount;
  std::int32_t nAlgorithmID = 0;
  std::string strKey;
  std::string strSecret;
  std::string strPassphrase;
  std::string strDescription;
  std::uint8_t nKeyType = 0;

  TFields Body() const {
    return TFields()
        .U8(static_cast<std::uint8_t>(nAccountType))
        .I32(nBroker)
        .Text8(strAccount)
        .I32(nAlgorithmID)
        .Text8(strKey)
        .Text8(strSecret)
        .Text8(strPassphrase)
        .Text8(strDescription)
        .U8(nKeyType);
  }
};

struct ShopCancelActiveAccountRequest {
  std::int32_t nEnvironmentID = 0;
  std::string strAccountID;

  TFields Body() const { return TFields().I32(nEnvironmentID).Text8(strAccountID); }
};

struct ShopAccountStatusRequest {
  std::int32_t nRequestID = 0;

  TFields Body() const { return TFields().I32(nRequestID); }
};

}  // namespace velmar::test::info
