// The frames of the Info server by name, for tests to script what it sends and to check what it is sent. Each message
// is a record with named fields, or the library's own record where it has one; Body() gives what follows the Info
// type, Bytes() the whole frame. The numbers are
// written here from the protocol, not taken from the library, so that a wrong one there shows as a failing test. The
// Lirael data service's answers are in lirael_frames.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat/trading_room_data_types.h"
#include "info/notification_center_data_types.h"
#include "info/shop_services_data_types.h"
#include "info/strategy_store_data_types.h"
#include "model/session/account_linking.h"
#include "model/session/login_types.h"
#include "sandbox/wire.h"
#include "support/info_ids.h"
#include "support/sized_fields.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// --- The services behind the Info server -----------------------------------------------------------------------------

enum class TInfoService : std::uint8_t {
  News = 3,
  Profile = 4,
  TradingRoom = 5,
  Lirael = 7,
  PriceAlarm = 9,
  StrategyStore = 12,
  VelmarAI = 21,
};

enum class TInfoServiceState : std::uint8_t { Disconnected = 3, Connecting = 4, Connected = 5 };

// The server tells that one of its services went up or down.
inline TBytes ServiceState(TInfoService service, TInfoServiceState state) {
  return FromServer(TInfoFromServer::ServiceState,
                    TFields().U8(static_cast<std::uint8_t>(service)).U8(static_cast<std::uint8_t>(state)));
}

// --- The files -------------------------------------------------------------------------------------------------------

// A part of a log or configuration file sent to the server, its bytes deflated.
struct LogPacket {
  bool bLastPart = false;
  TLogRequestType type = TLogRequestType::lrtConfigFile;
  std::string strStream;
  // Set on the last part as well as when the client waits for an acknowledgement.
  bool bWaitAck = false;

  TBytes Bytes() const {
    return ToServer(TInfoToServer::LogPacket,
                    TFields().U8(bLastPart).U8(static_cast<std::uint8_t>(type)).Text16(strStream).U8(bWaitAck));
  }
};

// --- The notification centre ----------------------------------------------------------------------------------------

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
  return FromServer(TInfoFromServer::NotificationAnswer, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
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

// The result of a request; an invalid channel's names the request that asked for the channel.
struct NotificationRequestResult {
  std::int64_t nRequestID = 0;
  TChatRequestResult result = TChatRequestResult::Success;
  std::string strText;

  TBytes Bytes() const {
    return NotificationAnswer(TNotificationMessage::RequestResult,
                              TFields().I64(nRequestID).U8(static_cast<std::uint8_t>(result)).Text16(strText));
  }
};

// A message as a history answer writes it; its request id and what the client keeps of it are not sent.
inline TFields NotificationHistoryRecord(const NotificationMessageRec& message) {
  TFields fields;
  fields.I64(message.nMsgID).I64(message.nAuthorID).Double(message.dtDate);
  fields.U8(static_cast<std::uint8_t>(message.MsgType)).Double(message.dtSent).Double(message.dtRead);
  fields.Text16(message.strTitle).Text16(message.strText).Text16(message.strFileName).I64(message.nFileSize);
  return fields.Text16(message.strLink).Text16(message.strLinkTitle);
}

// A packet of a channel's history, its count that of its messages.
struct NotificationHistory {
  std::int64_t nChannelID = 0;
  bool bLastPacket = true;
  std::int64_t nRequestID = 0;
  std::vector<NotificationMessageRec> messages;
  std::uint16_t nBrokerID = 0;

  TBytes Bytes() const {
    TFields body;
    body.I64(nChannelID).U8(bLastPacket).I64(nRequestID).U16(static_cast<std::uint16_t>(messages.size()));
    for (const NotificationMessageRec& message : messages) body.Append(NotificationHistoryRecord(message));
    return NotificationAnswer(TNotificationMessage::ChannelMessageHistory, body.U16(nBrokerID));
  }
};

// A piece of a file, the answer to a channel request for a picture or a message's attachment; its name and its piece
// count their own sizes.
struct NotificationFileChunk {
  std::int64_t nRequestID = 0;
  TDownloadType DownloadType = TDownloadType::dwtMessageFile;
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nFileSize = 0;
  std::string strFileName;
  // The last piece before the client asks for more.
  bool bBatchEnd = false;
  TBytes chunk;
  bool bComplete = false;
  std::uint16_t nBrokerID = 0;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).U8(static_cast<std::uint8_t>(DownloadType)).I64(nChannelID).I64(nMsgID).I64(nFileSize);
    body.Text16(strFileName).U8(bBatchEnd).U16(static_cast<std::uint16_t>(chunk.size())).Raw(chunk).U8(bComplete);
    return NotificationAnswer(TNotificationMessage::ChannelFileDownload, body.U16(nBrokerID));
  }
};

// --- The strategy store (answers of Info type 31) --------------------------------------------------------------------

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
  return FromServer(TInfoFromServer::StoreAnswer,
                    TFields().U8(static_cast<std::uint8_t>(type)).U8(version).Append(body));
}

// The version of every answer but a media file's.
inline constexpr std::uint8_t c_nStoreVersion = 0;

// How a request ended.
inline TBytes StoreMessageResult(const TMessageResultRec& result) {
  return StoreAnswer(TStoreAnswer::MessageResult, c_nStoreVersion,
                     TFields()
                         .I64(result.nRequestID)
                         .U8(static_cast<std::uint8_t>(result.rrRequestResult))
                         .Text16(result.strMessage)
                         .U8(static_cast<std::uint8_t>(result.etError)));
}

// The server has the batch of an upload and waits for the next.
inline TBytes StoreFileAck(std::int64_t nRequestID) {
  return StoreAnswer(TStoreAnswer::FileAck, c_nStoreVersion, TFields().I64(nRequestID));
}

// A packet of a downloaded file. From version 1 on, a packet that waits asks the client to request the rest.
struct StoreMediaFile {
  std::uint8_t nVersion = 1;
  std::int64_t nRequestID = 0;
  std::int64_t nStrategyID = 0;
  TMediaType mtType = TMediaType::mtStrategy;
  bool bWaiting = false;
  std::int64_t nTotal = 0;
  std::string strFileName;
  std::string strChunk;
  bool bLast = false;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).I64(nStrategyID).U8(static_cast<std::uint8_t>(mtType)).U8(bWaiting).I64(nTotal);
    return StoreAnswer(TStoreAnswer::MediaFile, nVersion, body.Text16(strFileName).Text16(strChunk).U8(bLast));
  }
};

// A strategy with its plan, an entry of a search answer that counts its own size. The chat id, the cover and the
// optimisation close the entry only when bWithTail is set; without them the client takes their defaults.
inline TFields StoreStrategyEntry(const TStrategyInfo& strategy, bool bWithTail = false) {
  TFields fields;
  fields.I64(strategy.nStrategyID).I64(strategy.nPlanID).I64(strategy.nAuthorID);
  fields.Text16(strategy.strStrategyName).Text16(strategy.strPlanName).Text16(strategy.strDescriptionShort);
  const TStrategyCategory& c = strategy.scCategory;
  fields.U8(c.bExec).U8(c.bIndicator).U8(c.bAlarm).U8(c.bScreening).U8(c.bColor).U8(c.bText);
  fields.U8(static_cast<std::uint8_t>(strategy.ptPlanType)).U8(static_cast<std::uint8_t>(strategy.ctCodeType));
  fields.Double(strategy.dPriceMonthly).Double(strategy.dPriceSemiAnnual).Double(strategy.dPriceAnnual);
  fields.U8(strategy.nStars).U32(strategy.nSubscriberCount).I32(strategy.nReviews);
  if (bWithTail) {
    fields.I64(strategy.nChatID).Text16(strategy.strCoverURL).U8(static_cast<std::uint8_t>(strategy.otOptimized));
  }
  return Sized(fields);
}

// A packet of a search's strategies, each entry from StoreStrategyEntry.
struct StoreSearchResult {
  std::int64_t nRequestID = 0;
  bool bLast = true;
  std::vector<TFields> entries;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).U8(bLast).U16(static_cast<std::uint16_t>(entries.size()));
    for (const TFields& entry : entries) body.Append(entry);
    return StoreAnswer(TStoreAnswer::SearchStrategy, c_nStoreVersion, body);
  }
};

// A packet of the purchased strategies; the request id -1 is a list that the server sends on its own. The client
// passes over the contents of the entries, which count their own sizes (see Sized).
struct StoreStrategyList {
  std::int64_t nRequestID = 0;
  bool bLast = true;
  std::uint8_t nListFlag = 0;
  std::vector<TFields> entries;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).U8(bLast).U16(static_cast<std::uint16_t>(entries.size())).U8(nListFlag);
    for (const TFields& entry : entries) body.Append(entry);
    return StoreAnswer(TStoreAnswer::StrategyList, c_nStoreVersion, body);
  }
};

// A packet of the created plans; a resend flag asks the client to send its pending requests again.
struct StorePlanList {
  std::int64_t nRequestID = 0;
  bool bLast = true;
  std::uint8_t nResend = 0;
  std::vector<TFields> entries;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).U8(bLast).U8(nResend).U16(static_cast<std::uint16_t>(entries.size()));
    for (const TFields& entry : entries) body.Append(entry);
    return StoreAnswer(TStoreAnswer::PlanList, c_nStoreVersion, body);
  }
};

// The answer to a plan created or edited.
inline TBytes StoreEditOrCreatePlanResult(const TEditCreateResultRec& result) {
  return StoreAnswer(TStoreAnswer::EditOrCreatePlan, c_nStoreVersion,
                     TFields()
                         .I64(result.nRequestID)
                         .U8(result.bSuccess)
                         .I64(result.nStrategyID)
                         .Text16(result.strMessage)
                         .U8(static_cast<std::uint8_t>(result.etError)));
}

// A piece of a strategy's contract.
struct StoreContractPiece {
  std::int64_t nRequestID = 0;
  std::int64_t nStrategyID = 0;
  std::string strPiece;
  bool bLast = true;

  TBytes Bytes() const {
    return StoreAnswer(TStoreAnswer::Contract, c_nStoreVersion,
                       TFields().I64(nRequestID).I64(nStrategyID).Text16(strPiece).U8(bLast));
  }
};

// A packet of a strategy's gallery, each picture an entry that counts its own size. Without a gallery the packet
// ends after its request id.
struct StoreGalleryMedia {
  bool bLast = true;
  std::int64_t nRequestID = 0;
  std::optional<TGalleryMediaReq> gallery;

  TBytes Bytes() const {
    TFields body;
    body.U8(bLast).I64(nRequestID);
    if (gallery) {
      body.I64(gallery->nStrategyID).U16(static_cast<std::uint16_t>(gallery->lstMedia.size()));
      for (const TStrategyGalleryMedia& media : gallery->lstMedia) {
        body.Append(Sized(TFields().Text16(media.strFileName).Text16(media.strUrl)));
      }
    }
    return StoreAnswer(TStoreAnswer::GalleryMedia, c_nStoreVersion, body);
  }
};

// The bodies of the store's requests, after their request id.
inline TFields StoreStrategyIDBody(std::int64_t nStrategyID) { return TFields().I64(nStrategyID); }

inline TFields StoreMediaFileBody(const TMediaFileReq& request) {
  return TFields().I64(request.nStrategyID).I64(request.nReceived);
}

inline TFields StoreSearchBody(const TStrategySearchQuery& query) {
  TFields body;
  const TStrategyCategory& c = query.scCategory;
  body.Text16(query.strKey).U8(c.bExec).U8(c.bIndicator).U8(c.bAlarm).U8(c.bScreening).U8(c.bColor).U8(c.bText);
  body.I32(query.nStartPos).I32(query.nItemCount).U8(static_cast<std::uint8_t>(query.stSortType)).U8(query.bAscending);
  body.U8(static_cast<std::uint8_t>(query.ppPaidType)).U8(static_cast<std::uint8_t>(query.utUserType));
  return body.U8(static_cast<std::uint8_t>(query.otOptimType)).U8(static_cast<std::uint8_t>(query.ctCodeType));
}

inline TFields StoreNameCheckBody(const TNameCheckRequest& request) {
  return TFields().U8(static_cast<std::uint8_t>(request.ntType)).Text16(request.strName);
}

// --- The shop services (Info type 24) -------------------------------------------------------------------------------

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
  return FromServer(TInfoFromServer::Shop,
                    TFields().U8(static_cast<std::uint8_t>(type)).U8(c_nShopVersion).I64(nRequestID).Append(body));
}

// An item of a shop list counts its own two-byte length.
inline TFields ShopItem(const TFields& fields) { return Sized(fields); }

// An item of the broker list. Its rule count is that of lstRules: nRulesCount is what the reader fills in.
inline TFields ShopBrokerItem(const TBrokerListRec& broker) {
  TFields fields;
  fields.I32(broker.nCriptoAlgorithmID).Text8(broker.strValue).I32(broker.nKey).Text8(broker.strRegExp);
  fields.U8(broker.nCriptoByte).Text16(broker.strInstuctionMsg).Text8(broker.strAlgo).Text8(broker.strPublicKey);
  fields.U8(static_cast<std::uint8_t>(broker.lstRules.size()));
  for (const TRules& rule : broker.lstRules) fields.U8(rule.nRuleField).U8(rule.bRequired).U8(rule.nType);
  return ShopItem(fields);
}

// An item of the account lists, active or pending, and nNewerBytes that a newer server adds after the fields this
// client knows.
inline TFields ShopAccountItem(const TAccountListRec& account, std::size_t nNewerBytes = 0) {
  TFields fields;
  fields.I32(account.nBrokerID).Text8(account.strBrokerName).Text8(account.strAccountID).Text8(account.strAccountName);
  fields.U8(static_cast<std::uint8_t>(account.asStatus)).Double(account.dtLastUpdate).U8(account.bSimulator);
  fields.Text8(account.strApiID).I32(account.nRotBrokerID).I32(account.nEnvironmentID).I32(account.nInstanceID);
  fields.I32(account.nRequestID).Text8(account.strDescription).I32(account.nBackOffStatus);
  fields.Text8(account.strBackOffDescription).Zeros(nNewerBytes);
  return ShopItem(fields);
}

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
inline TBytes ShopAddAccountAnswer(std::int64_t nMessageRequestID, const TAddAccountResponse& answer) {
  TFields body;
  body.U8(static_cast<std::uint8_t>(answer.nAccountType)).I32(answer.nBroker).Text8(answer.strAccount);
  body.I64(answer.nSolicitacaoRoteamentoID).U8(static_cast<std::uint8_t>(answer.asStatus)).U16(answer.nStatus);
  body.Text8(answer.strMessage);
  if (answer.nAccountType == TApiAccountType::atCripto) body.U8(static_cast<std::uint8_t>(answer.nOnboardStatus));
  return ShopMessage(TShop::AddAccount, nMessageRequestID, body);
}

inline TBytes ShopAccountStatusAnswer(std::int64_t nMessageRequestID, const TAccountStatusResponse& answer) {
  TFields body;
  body.I32(answer.nRequestID).Text8(answer.strAccountID).U16(answer.nStatus).Text8(answer.strMessage);
  body.U8(static_cast<std::uint8_t>(answer.asrStatus)).U8(static_cast<std::uint8_t>(answer.bsBackOfficeStatus));
  body.Text8(answer.strBackOfficeDescription).Double(answer.dtRequestedAt).Double(answer.dtUpdatedAt);
  body.Double(answer.dtValidatedAt).I32(answer.nInstanciaSoftwareID);
  return ShopMessage(TShop::AccountStatus, nMessageRequestID, body);
}

// The bodies of the shop requests, after their request id. An account to add carries the fields of its kind: a
// default one the holder's, a crypto one its API credentials.
inline TFields ShopAddAccountBody(const TAddAccountRequest& request) {
  TFields body;
  body.U8(static_cast<std::uint8_t>(request.nAccountType)).I32(request.nBroker).Text8(request.strAccount);
  if (request.nAccountType == TApiAccountType::atDefault) {
    body.Text8(request.strDocument).Text8(request.strName).Text8(request.strEmail).Text8(request.strUserName);
  } else if (request.nAccountType == TApiAccountType::atCripto) {
    body.I32(request.nAlgorithmID).Text8(request.strKey).Text8(request.strSecret).Text8(request.strPassphrase);
    body.Text8(request.strDescription).U8(request.nKeyType);
  }
  return body;
}

inline TFields ShopCancelActiveAccountBody(const TCancelActiveAccountRequest& request) {
  return TFields().I32(request.nEnvironmentID).Text8(request.strAccountID);
}

inline TFields ShopAccountStatusBody(const TAccountStatusRequest& request) { return TFields().I32(request.nRequestID); }

// The move of an account of a broker to this platform, with the account's login and password.
inline TFields ShopVoskMigrateBody(std::int32_t nBrokerID, std::string_view strLogin, std::string_view strPassword) {
  return TFields().I32(nBrokerID).Text16(strLogin).Text16(strPassword);
}

}  // namespace velmar::test::info
