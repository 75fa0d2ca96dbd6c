// The records and enumerations that cross the boundary of the trading-room protocol, with the texts of the
// enumerations for log lines. Plain values; nothing here keeps state. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TChannelMessageType, std::uint8_t, cmtText, cmtSystem, cmtReplay, cmtForward, cmtReply, cmtUserEntry,
            cmtUserExit, cmtShare, cmtGroup, cmtStartCall, cmtEndCall, cmtOrderCfg, cmtPoll, cmtInOutGroup,
            cmtOrderCall);
VELMAR_ENUM(TMessageChangeType, std::uint8_t, mctNone, mctDeleted, mctEdited, mctDeletedAdmin);
VELMAR_ENUM(TReactionType, std::uint8_t, ratLike, ratDislike, ratHeart, ratLaugh, ratSurprise, ratSad, ratAngry,
            ratGain, ratLoss);
// The language byte of users and messages; the same ordinals as the translator's languages.
VELMAR_ENUM(TLanguage, std::uint8_t, Lang_ptbr, Lang_enus, Lang_eses);

VELMAR_ENUM(TChannelRequestType, std::uint8_t, crtBasicInfo, crtExtendedInfo, crtPhotoDownload, crtEnterUser,
            crtExitUser, crtFileDownload, crtMessageTyping, crtNotificationState, crtUserStateChange,
            crtMessageReactionList, crtMessageReadList, crtFileThumbnailDownload, crtSmallPhotoDownload,
            crtChangeUserType, crtFileHistory, crtChannelNameCheck, crtBanUser, crtRemoveUserBan, crtChannelDelete,
            crtCallStart, crtCallEnd, crtUpdateUsersType, crtUnknown = 255);
VELMAR_ENUM(TDownloadType, std::uint8_t, dwtMessageFile, dwtChannelPhoto, dwtChannelSmallPhoto, dwtUserPhoto,
            dwtUserSmallPhoto, dwtMessageThumbnail = 250, dwtUnknown = 255);
// Known by its value texts.
enum class TChatRequestResult : std::uint8_t { Success, Fail, InvalidChannel, Banned };

// A file of a message that the files thread is to read for the chat.
struct TReadFileRec {
  std::int64_t nMsgID = 0;
  std::int64_t nChannelID = 0;
  std::string strFullFilePath;
};

// A user who entered (true) or left a channel.
struct TInOutInfo {
  std::int64_t nUserID = 0;
  bool bInOut = false;
};

struct ChannelCreateResultRec {
  std::int64_t nChannelID = -1;  // -1 when not created
  std::int64_t nRequestID = 0;
  bool bResult = false;
  std::string strMessage;
  std::string strMessageTranslated;
  std::int64_t nPendingChannelID = -1;  // the caller's placeholder id of the channel being created
};

// Each gives the value's name; a value without one gives its decimal number.
std::string ChannelMessageTypeToString(TChannelMessageType value);
std::string ChannelRequestTypeToString(TChannelRequestType value);
std::string ReactionTypeToString(TReactionType value);
std::string DownloadTypeToString(TDownloadType value);
std::string ChatRequestResultToString(TChatRequestResult value);

}  // namespace velmar
