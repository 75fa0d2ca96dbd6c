// The frames of the trading room's chat by name: what its service sends in Info frames of type 21, by the sub-type
// in byte 4. Each message is a record with named fields; Bytes() gives its whole frame. The numbers are written here
// from the protocol, not taken from the library, so that a wrong one there shows as a failing test.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/wire.h"
#include "support/info_ids.h"
#include "support/sized_fields.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// Byte 4 of what the service sends.
enum class TTradingRoomAnswer : std::uint8_t {
  RequestResult = 1,
  UserBasicInfo = 2,
  SearchResult = 5,
  ChannelBasicInfo = 8,
  ChannelNewMessage = 11,
  MessageChecksum = 12,
  MessageHistory = 13,
  FileAck = 14,
  FileDownload = 15,
  UserStatus = 16,
  ReactionList = 17,
  StreamingInfo = 20,
  STUNServerList = 21,
  UsersAttribute = 22,
  ChannelList = 24,
  FileHistory = 25,
};

inline TBytes TradingRoomAnswer(TTradingRoomAnswer type, const TFields& body) {
  return FromServer(TInfoFromServer::TradingRoomAnswer, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
}

// The result of a request; an error of 255 is none.
struct TradingRoomRequestResult {
  std::int64_t nRequestID = 0;
  std::uint8_t nResult = 0;
  std::string strMessage;
  std::string strTranslated;
  std::uint8_t nError = 255;

  TBytes Bytes() const {
    return TradingRoomAnswer(TTradingRoomAnswer::RequestResult,
                             TFields().I64(nRequestID).U8(nResult).Text16(strMessage).Text16(strTranslated).U8(nError));
  }
};

// What the service knows of a user; the answer to no request carries the request id -1.
struct TradingRoomUserBasicInfo {
  std::int64_t nRequestID = -1;
  std::int64_t nUserID = 0;
  bool bSelf = false;
  std::string strUsername;
  std::string strName;
  std::uint32_t nPhotoChecksum = 0;
  std::uint8_t nLanguage = 0;
  std::uint32_t nThumbnailChecksum = 0;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).I64(nUserID).U8(bSelf).Text16(strUsername).Text16(strName).U32(nPhotoChecksum);
    return TradingRoomAnswer(TTradingRoomAnswer::UserBasicInfo, body.U8(nLanguage).U32(nThumbnailChecksum));
  }
};

// A hit of a search: a direct channel names its user, any other its member count; a newer server ends it with its
// version. nSize is what the entry says its size is, its own unless given.
struct TradingRoomSearchHit {
  static constexpr std::uint8_t c_nDirect = 0;
  std::string strName;
  std::int64_t nID = 0;
  bool bHasPhoto = false;
  std::uint8_t nChannelType = c_nDirect;
  std::string strUsername;
  std::int64_t nMemberCount = 0;
  std::optional<std::uint8_t> nVerType;
  std::optional<std::uint16_t> nSize;

  TFields Fields() const {
    TFields fields;
    fields.Text16(strName).I64(nID).U8(bHasPhoto).U8(nChannelType);
    if (nChannelType == c_nDirect) {
      fields.Text16(strUsername);
    } else {
      fields.I64(nMemberCount);
    }
    if (nVerType) fields.U8(*nVerType);
    return nSize ? TFields().U16(*nSize).Append(fields) : Sized(fields);
  }
};

struct TradingRoomSearchResult {
  bool bLast = true;
  std::int64_t nRequestID = -1;
  std::vector<TradingRoomSearchHit> lstHits;

  TBytes Bytes() const {
    TFields body;
    body.U8(bLast).I64(nRequestID);
    for (const TradingRoomSearchHit& hit : lstHits) body.Append(hit.Fields());
    return TradingRoomAnswer(TTradingRoomAnswer::SearchResult, body);
  }
};

// What the service knows of a channel, up to its checksums.
struct TradingRoomChannelBasicInfo {
  std::int64_t nChannelID = 0;
  std::int64_t nRequestID = -1;
  std::string strName;
  std::uint8_t nChannelType = 0;
  std::uint32_t nPhotoChecksum = 0;
  std::int64_t nDirectUserID = 0;
  std::uint32_t nThumbnailChecksum = 0;

  TBytes Bytes() const {
    TFields body;
    body.I64(nChannelID).I64(nRequestID).Text16(strName).U8(nChannelType).U32(nPhotoChecksum);
    return TradingRoomAnswer(TTradingRoomAnswer::ChannelBasicInfo, body.I64(nDirectUserID).U32(nThumbnailChecksum));
  }
};

// A message as histories and echoes carry it, after a word that the reader skips. No reaction of its own is 255.
struct TradingRoomMessage {
  std::int64_t nMsgID = 0;
  std::int64_t nAuxID = -1;
  std::int64_t nAuthorID = 0;
  double dtDate = 0;
  std::uint8_t nType = 0;
  std::uint8_t nLanguage = 0;
  std::uint8_t nChangeType = 0;
  // Like, dislike, heart, laugh, surprise, sad and angry.
  std::array<std::int32_t, 7> arReactions{};
  std::string strText;
  std::string strFileName;
  std::int64_t nFileSize = 0;
  std::int32_t nGains = 0;
  std::int32_t nLosses = 0;
  std::uint8_t nMyReaction = 255;

  TFields Fields() const {
    TFields fields;
    fields.U16(0).I64(nMsgID).I64(nAuxID).I64(nAuthorID).Double(dtDate).U8(nType).U8(nLanguage).U8(nChangeType);
    for (const std::int32_t count : arReactions) fields.I32(count);
    fields.Text16(strText).Text16(strFileName).I64(nFileSize).I32(nGains).I32(nLosses);
    return fields.U8(nMyReaction);
  }
};

// A message new in a channel, or the echo of one the client sent.
struct TradingRoomNewMessage {
  std::int64_t nChannelID = 0;
  std::int64_t nRequestID = -1;
  TradingRoomMessage message;

  TBytes Bytes() const {
    return TradingRoomAnswer(TTradingRoomAnswer::ChannelNewMessage,
                             TFields().I64(nChannelID).I64(nRequestID).Append(message.Fields()));
  }
};

// The head of what comes in parts for a channel: the channel, whether this part is the last, and the request.
struct TradingRoomPartHead {
  std::int64_t nChannelID = 0;
  bool bLast = true;
  std::int64_t nRequestID = 0;

  TFields Fields() const { return TFields().I64(nChannelID).U8(bLast).I64(nRequestID); }
};

// A part of a channel's history.
struct TradingRoomHistoryPart {
  TradingRoomPartHead head;
  std::vector<TradingRoomMessage> lstMessages;

  TBytes Bytes() const {
    TFields body = head.Fields();
    for (const TradingRoomMessage& message : lstMessages) body.Append(message.Fields());
    return TradingRoomAnswer(TTradingRoomAnswer::MessageHistory, body);
  }
};

struct TradingRoomDayChecksum {
  double dtDate = 0;
  std::uint32_t nChecksum = 0;
};

// A part of the checksums of a channel's days.
struct TradingRoomChecksumPart {
  TradingRoomPartHead head;
  std::vector<TradingRoomDayChecksum> lstDays;

  TBytes Bytes() const {
    TFields body = head.Fields();
    for (const TradingRoomDayChecksum& day : lstDays) body.Double(day.dtDate).U32(day.nChecksum);
    return TradingRoomAnswer(TTradingRoomAnswer::MessageChecksum, body);
  }
};

// The service took a chunk of an upload, or all of it.
inline TBytes TradingRoomFileAck(std::int64_t nRequestID, std::int64_t nFileID, bool bComplete) {
  return TradingRoomAnswer(TTradingRoomAnswer::FileAck, TFields().I64(nRequestID).I64(nFileID).U8(bComplete));
}

// A part of a download: whether more parts wait for an acknowledgement, and whether this one is the last.
struct TradingRoomDownloadPart {
  std::int64_t nRequestID = 0;
  std::uint8_t nType = 0;
  std::int64_t nOwnerID = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nTotal = 0;
  std::string strServerName;
  bool bMore = false;
  sandbox::TByteSpan chunk;
  bool bLast = false;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).U8(nType).I64(nOwnerID).I64(nMsgID).I64(nTotal).Text16(strServerName).U8(bMore);
    body.U16(static_cast<std::uint16_t>(chunk.size())).Raw(chunk).U8(bLast);
    return TradingRoomAnswer(TTradingRoomAnswer::FileDownload, body);
  }
};

// A member's state in a channel, up to its user type.
struct TradingRoomUserStatus {
  std::int64_t nChannelID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nLastSentMsgID = 0;
  std::int64_t nLastReadMsgID = 0;
  bool bWriting = false;
  std::uint8_t nUserState = 0;
  std::uint8_t nNotificationState = 0;
  std::int64_t nRequestID = -1;
  std::uint8_t nUserType = 0;

  TBytes Bytes() const {
    TFields body;
    body.I64(nChannelID).I64(nUserID).I64(nLastSentMsgID).I64(nLastReadMsgID).U8(bWriting).U8(nUserState);
    body.U8(nNotificationState).I64(nRequestID).U8(nUserType);
    return TradingRoomAnswer(TTradingRoomAnswer::UserStatus, body);
  }
};

// A part of the users who gave a message a reaction.
struct TradingRoomReactionListPart {
  TradingRoomPartHead head;
  std::vector<std::int64_t> lstUsers;

  TBytes Bytes() const {
    TFields body = head.Fields();
    for (const std::int64_t user : lstUsers) body.I64(user);
    return TradingRoomAnswer(TTradingRoomAnswer::ReactionList, body);
  }
};

// A part of a call's signal.
struct TradingRoomStreamingPart {
  std::int64_t nUserID = 0;
  std::int64_t nChannelID = 0;
  std::string_view strChunk;
  bool bLast = false;

  TBytes Bytes() const {
    return TradingRoomAnswer(TTradingRoomAnswer::StreamingInfo,
                             TFields().I64(nUserID).I64(nChannelID).Text16(strChunk).U8(bLast));
  }
};

// A part of the STUN server list, its text deflated; an empty part carries no block.
struct TradingRoomSTUNPart {
  sandbox::TByteSpan block;
  bool bLast = false;

  TBytes Bytes() const {
    return TradingRoomAnswer(TTradingRoomAnswer::STUNServerList,
                             TFields().I32(static_cast<std::int32_t>(block.size())).Raw(block).U8(bLast));
  }
};

// A part of the users whose attribute changed; only a user type (attribute 1) carries its value.
struct TradingRoomUsersAttributePart {
  static constexpr std::uint8_t c_nUserType = 1;
  std::int64_t nChannelID = 0;
  std::uint8_t nAttribute = c_nUserType;
  std::uint8_t nValue = 0;
  bool bLast = true;
  std::int32_t nExpected = 0;
  std::vector<std::int64_t> lstUsers;

  TBytes Bytes() const {
    TFields body;
    body.I64(nChannelID).U8(nAttribute);
    if (nAttribute == c_nUserType) body.U8(nValue);
    body.U8(bLast).I32(nExpected);
    for (const std::int64_t user : lstUsers) body.I64(user);
    return TradingRoomAnswer(TTradingRoomAnswer::UsersAttribute, body);
  }
};

// A channel of the user's list, whole or cut after its id.
struct TradingRoomChannelEntry {
  std::int64_t nChannelID = 0;
  bool bOnlyID = false;
  std::int64_t nLastMsgID = 0;
  double dtLastInfoChange = 0;
  double dtLastValidMessage = 0;
  std::uint8_t nUserState = 0;
  std::int64_t nLastReadMsgID = 0;
  std::uint8_t nNotificationState = 0;
  std::uint8_t nUserType = 0;

  TFields Fields() const {
    TFields fields;
    fields.I64(nChannelID);
    if (!bOnlyID) {
      fields.I64(nLastMsgID).Double(dtLastInfoChange).Double(dtLastValidMessage).U8(nUserState);
      fields.I64(nLastReadMsgID).U8(nNotificationState).U8(nUserType);
    }
    return Sized(fields);
  }
};

// A part of the user's channel list.
struct TradingRoomChannelListPart {
  bool bLast = true;
  std::int64_t nUserID = 0;
  std::vector<TradingRoomChannelEntry> lstChannels;

  TBytes Bytes() const {
    TFields body;
    body.U8(bLast).I64(nUserID).U16(static_cast<std::uint16_t>(lstChannels.size()));
    for (const TradingRoomChannelEntry& channel : lstChannels) body.Append(channel.Fields());
    return TradingRoomAnswer(TTradingRoomAnswer::ChannelList, body);
  }
};

// A part of a channel's file history with no files, and the total that the last part gives.
struct TradingRoomEmptyFileHistory {
  std::uint8_t nVersion = 0;
  bool bLast = true;
  std::int64_t nRequestID = 0;
  std::int32_t nTotal = 0;

  TBytes Bytes() const {
    return TradingRoomAnswer(TTradingRoomAnswer::FileHistory,
                             TFields().U8(nVersion).U8(bLast).I64(nRequestID).U16(0).I32(nTotal));
  }
};

}  // namespace velmar::test::info
