// The records and enumerations that cross the boundary of the trading-room protocol, with the texts of the
// enumerations for log lines. Plain values; nothing here keeps state. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "platform/bytes.h"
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

VELMAR_ENUM(TSearchFilterType, std::uint8_t, sftAll, sftPeople, sfrGroups);
VELMAR_ENUM(TChannelSizeType, std::uint8_t, cstNormal, cstBig);
VELMAR_ENUM(TEmbeddedLiveType, std::uint8_t, eltNone, eltYoutube, eltZoom);
VELMAR_ENUM(TNotifyMentionConfig, std::uint8_t, nmcUnknown, nmcAlways, nmcEnabled);
VELMAR_ENUM(TChannelType, std::uint8_t, chtDirect, chtPublic, chtPrivate, chtPaid, chtUnknown = 255);
VELMAR_ENUM(TChannelUserState, std::uint8_t, cusActive, cusPendingAccept, cusAcceptRejected, cusRemoved, cusBanned,
            cusPendingAdminAccept, cusExpired, cusRejected = 8, cusUnknown = 255);
VELMAR_ENUM(TChannelUserType, std::uint8_t, cutOwner, cutAdmin, cutUser, cutListener, cutUnknown = 255);
// Known by its value texts: 0 enabled, 1 disabled, 255 unknown.
enum class TChannelNotificationState : std::uint8_t { Enabled, Disabled, Unknown = 255 };
VELMAR_ENUM(TUserRequestType, std::uint8_t, urtBasicInfo, urtBasicInfoSubscribe, urtBasicInfoUnsubscribe,
            urtExtendedInfo, urtPhotoDownload, urtSmallPhotoDownload, urtFileHistory, urtFileDelete, urtUserNameCheck,
            urtUnknown = 255);
VELMAR_ENUM(TChannelMessageAction, std::uint8_t, cmaMsgRead, cmaMsgEdit, cmaMsgDelete, cmaChangeReaction, cmaForwardMsg,
            cmaUnknown = 255);
// What a users-attribute change sets; the user type is the only one.
VELMAR_ENUM(TAttributeType, std::uint8_t, tatUserType = 1);
// The error type that the server attaches to a request result.
VELMAR_ENUM(TChatErrorType, std::uint8_t, UnknownText, SentAFile, SentAnImage, InvRequest, FullSpace,
            NotReceiveFileCurrently, UnknownUser, EmptyName, NameTooLong, EmptyEmail, EmailTooLong, InvEmail,
            EmptyUsername, UsernameTooLong, UsernameExists, NotAuthorizedEditUser, UnknownRequest, UnknownChannel,
            UnknownOwner, ParentChannelNotFound, NotEnoughRights, NotAuthorizedAddSubgroup, MaxQuantityOfSubchannels,
            SubchannelExists, ChannelExists, UnknownChannelID, ChannelNameEmpty, ChannelNameExists, UserNotParticipate,
            AlreadySub, NotSubscribed, GenErrorUpdatePhoto, NotAuthorizedChangeOwner, NotOwnerEmpty, UserHasThisType,
            UserIsNotPart, NotPossibleChangeUserType, ChannelRemoved, NotAuthorizedEnterSubgroup, MaxQuantityOfInvites,
            AdminNotAcceptedYet, UserIsAlreadyPart, UnableToAddUserDirectChannel, GenErrorRemoveOwner,
            NotRemoveUserChDirect, NotRemoveUserChPaid, NotRemoveUserSubch, UserIsAlreadyBanned, NotAuthorizedBanOwner,
            NotBanUserChDirect, NotRemoveBanUserChDirect, NotTheOwner, NotAuthorizedModify, EmptyText,
            GroupInviteBlocked, MessageFloodBlocked, InvalidMessageType, MessageNotFound, ForwardMessageBlocked,
            ForwardGrInviteBlocked, CantChecksumHistory, AcessNotAuthorized, FailedPhotoUpload,
            TargetUserNotFoundChannel, SourceUserNotFoundChannel, TargetUserNotActive, TargetUserNotConnected,
            NotTheAuthorMessage, SameMessageText, NotFoundNewChannel, MessageAlreadyDeleted, NotCanChangeReaction,
            TyppingAlreadyThisValue, NotAuthorizedWrite, NotificationStateAlreadyThisValue, InvalidID, InvalidState,
            StateAlreadyThisValue, NotTheFileOwner, UserNotTheOwner, NotAuthorizedDeletePaidChannel,
            ChannelAlreadyRemoved, TargetUserCanNotParticipate, InvalidChannelName, UnableToCreateChannel,
            ChannelNameExistsFormatted, UnableToCreateChannelWithYourself, UnableToCreatePaidChannel,
            UserAlreadyOnChannel, ChannelIsNotDirect, SourceUserNotActive, BannedUser, BannedUserFromChannel,
            BlockedMessageWithLink, NotAllowedFileExtension, FileNotFound, UserNeverBanned, UserIsAlreadyOutFromChannel,
            DisabledCallRequests, UserNotFoundOnChannel, NoCurrentCall, MessageActionUnknown, UnableToEditMessage,
            SameTextMessage, UnknownProblem, UnableToDeleteMessage, InvalidChannelUserType, CallStart, LivesNoAllowed,
            UserHasNoOptional, ChannelLinkedToStategy, BigGroupReactionDisabled, InvalidChannelType, FileNameTooLong,
            Success = 255);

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

struct UserBasicInfoRec {
  std::int64_t nUserID = 0;
  bool bSelf = false;  // the record describes the logged-in user
  std::string strUsername;
  std::string strName;
  std::string strDescription;
  std::uint32_t nPhotoChecksum = 0;
  std::uint32_t nThumbnailChecksum = 0;
  TLanguage Language = TLanguage::Lang_ptbr;
  std::uint8_t verType = 0;  // carried as received
};

struct UserExtendedInfoRec {
  std::int64_t nUserID = 0;
  std::string strEmail;
  std::string strUsername;
  std::string strName;
  std::uint32_t nPhotoChecksum = 0;
  std::uint32_t nThumbnailChecksum = 0;
  TLanguage Language = TLanguage::Lang_ptbr;
  bool bAllowNameSearch = false;
  bool bAllowUserNameSearch = false;
  bool bAllowEmailSearch = false;
  std::int64_t nFileQuota = -1;  // bytes; -1 unknown
  std::int64_t nFileQuotaUsage = -1;
  std::int64_t nSingleFileQuota = -1;
  std::uint8_t verType = 0;
  std::string strDescription;
  bool bBan = false;
  TNotifyMentionConfig nmcMentionConfig = TNotifyMentionConfig::nmcAlways;

  std::string ToString() const;
};

struct UserRequest {
  std::int64_t nUserID = 0;
  TUserRequestType ReqType = TUserRequestType::urtUnknown;
  std::string strName;
};

struct ChatSearchInfoRec {
  std::int64_t nUserID = -1;     // -1 for a channel hit
  std::int64_t nChannelID = -1;  // -1 for a user hit
  std::string strName;
  std::string strUsername;
  TChannelType ChannelType = TChannelType::chtDirect;
  bool bHasPhoto = false;
  std::int64_t nMemberCount = 0;
  std::uint8_t verType = 0;
};

struct ChannelUpdateRec {
  std::int64_t nChannelID = -1;
  std::int64_t nLastMsgId = -1;
  TDateTime dtLastInfoChange = 0;
  TChannelUserState cusUserState = TChannelUserState::cusUnknown;
  TDateTime dtLastValidMessage = 0;
  std::int64_t nLastReadMsgID = -1;
  TChannelNotificationState cnsNotificationState = TChannelNotificationState::Unknown;
  TChannelUserType cutUserType = TChannelUserType::cutUnknown;
  std::vector<std::int64_t> lstSubgroupIDs;

  // Back to "nothing known"; the subgroup list is not touched.
  void Initialize();
  std::string ToString() const;
};

struct PinnedChannelsListRec {
  std::int64_t nRequestID = 0;
  std::int64_t nUserID = 0;
  std::vector<std::int64_t> lstChannels;
};

struct ChannelMessageSingleRec {
  std::int64_t nRequestID = 0;
  std::int64_t nChannelID = 0;
  std::int64_t nChannelMessageID = 0;
};

struct TPinnedMessage {
  std::int64_t nMsgID = -1;
  std::int64_t nAuthorID = -1;
  std::string strMessage;
  TDateTime dtMessageDate = 0;
  TChannelMessageType cmtType = TChannelMessageType::cmtText;
  std::string strFileName;
};

// What the basic and the extended information of a channel share.
struct ChannelInfoCommon {
  std::int64_t nChannelID = 0;
  std::string strName;
  TChannelType ChannelType = TChannelType::chtDirect;
  std::int64_t nDirectUserID = 0;  // the other user of a direct channel
  std::uint32_t nPhotoChecksum = 0;
  std::uint32_t nThumbnailChecksum = 0;
  std::uint8_t verType = 0;
  std::string strDescription;
  TChannelUserType cutDefaultUserType = TChannelUserType::cutUser;
  std::uint8_t hutHideUsers = 0;  // carried as received
  bool bBlockForward = false;
  bool bBlockAttachmentSaving = false;
  bool bBlockGroupInvite = false;
  bool bBlockListenerReactions = true;
  bool bOngoingCall = false;
  std::int64_t nParentChannelID = -1;
  std::uint16_t nSubgroupCount = 0;
  std::vector<std::int64_t> lstSubgroupIDs;
  TEmbeddedLiveType eltLiveType = TEmbeddedLiveType::eltNone;
  std::string strLiveInfo;
  std::string strLiveName;
  TDateTime dtLiveStart = 0;
  TDateTime dtLiveEnd = 0;
  TDateTime dtLastInfoChange = 0;
  bool bCanHaveLives = false;
  bool bCanHaveSubgroups = false;
  TPinnedMessage pmPinnedMessage;
  bool bBlockSendLinks = false;
};

struct ChannelBasicInfoRec : ChannelInfoCommon {
  TChannelSizeType cstChannelSize = TChannelSizeType::cstNormal;
  std::int32_t nMemberCount = 0;
};

struct ChannelExtendedInfoRec : ChannelInfoCommon {
  TDateTime dtCreated = 0;

  std::string ToString() const;
};

struct ChannelRequestRec {
  std::int64_t nChannelID = 0;
  TChannelRequestType ReqType = TChannelRequestType::crtUnknown;
  std::int64_t nID = 0;      // user or message id, by type
  std::int64_t nValue1 = 0;  // value, by type; the download offset for downloads
  std::string strName;

  std::string ToString() const;
};

struct CancelRequestRec {
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nRequestID = -1;  // -1: not by request id
  bool bChannelDeleted = false;
};

struct SearchRequestRec {
  std::string strKey;
  std::int32_t nStartPos = 0;
  std::int32_t nItemCount = 0;
  TSearchFilterType Filter = TSearchFilterType::sftAll;
};

struct ChannelFileDownloadResultRec {
  TDownloadType DownloadType = TDownloadType::dwtUnknown;
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nUserID = 0;
  std::int32_t nProgress = 0;  // 0 to 100
  bool bCanceled = false;
  std::uint8_t RequestType = 0;      // carried as received
  std::optional<TBytes> FileMemory;  // the whole file once complete
  std::string strFileExtension;
  std::string strFullPath;
  bool bShowPopup = false;
  std::string strDisplayName;
};

struct ChannelFileUploadResultRec {
  std::int64_t nChannelID = 0;
  std::int64_t nPendingMsgID = 0;
  std::int64_t nRequestID = 0;
  std::string strFilePath;
  double sProgress = 0;  // percent
  bool bCanceled = false;
};

struct ChannelCreateRequestRec {
  std::string strName;
  TChannelType ChannelType = TChannelType::chtDirect;
  std::int64_t nDirectUserID = 0;
  std::int64_t nPendingChannelID = 0;
  std::string strDescription;
  TChannelUserType cutDefaultUserType = TChannelUserType::cutUser;
  std::uint8_t hutHideUsers = 0;
  bool bBlockForward = false;
  bool bBlockAttachmentSaving = false;
  bool bBlockGroupInvite = false;
  bool bBlockListenerReactions = false;
  std::int64_t nParentGroup = 0;
  bool bBlockSendLinks = false;

  std::string ToString() const;
};

struct ChannelNewMessageToSendRec {
  std::int64_t nChannelID = 0;
  std::int64_t nPendingMsgID = 0;  // the caller's placeholder id of the message
  std::string strText;
  std::int64_t nAuxID = -1;  // -1 none
  std::string strFilePath;   // the attachment; empty none
  TChannelMessageType cmtType = TChannelMessageType::cmtText;
  std::int64_t nRequestID = 0;  // chosen by the caller
  bool bParseMsg = false;

  std::string ToString() const;
};

struct ChannelMessageActionToSendRec {
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  TChannelMessageAction Action = TChannelMessageAction::cmaUnknown;
  std::string strText;
  std::int64_t nValue1 = 0;  // the reaction of cmaChangeReaction, in its low byte
  bool bParseMsg = false;

  std::string ToString() const;
};

class TChannelMessageHistory;

struct ChannelMessageHistoryRequest {
  ChannelMessageHistoryRequest();
  ChannelMessageHistoryRequest(ChannelMessageHistoryRequest&&) noexcept;
  ChannelMessageHistoryRequest& operator=(ChannelMessageHistoryRequest&&) noexcept;
  ~ChannelMessageHistoryRequest();

  std::int64_t nChannelID = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  std::int32_t nDesiredCount = 0;
  std::int64_t nRequestID = 0;
  bool bChecksumRequest = false;
  std::int64_t dtRequest = 0;                          // the nanosecond clock when sent, later the time the answer took
  std::unique_ptr<TChannelMessageHistory> lstHistory;  // collects the answer

  // The request without its history.
  ChannelMessageHistoryRequest CopyWithoutHistory() const;
  std::string ToString() const;
};

struct ChannelMessageChecksumRequest {
  std::int64_t nChannelID = 0;
  TDateTime dtStart = 0;
  std::int64_t nRequestID = 0;
};
static_assert(sizeof(ChannelMessageChecksumRequest) == 24);

struct ChannelMemberSearchRequest {
  std::int64_t nChannelID = 0;
  std::uint16_t nSearchKeySize = 0;  // not used by the encoder
  std::string strSearchKey;
  std::int32_t nStartItem = 0;
  std::int32_t nItemCount = 0;
};

struct ChannelMemberSearchedRec {
  std::int64_t nUserID = 0;
  TChannelUserState cusState = TChannelUserState::cusUnknown;
  TChannelUserType cutUserType = TChannelUserType::cutUnknown;
  std::uint32_t nUserChecksum = 0;
  bool bInCall = false;
};

struct TChannelFileHistoryRequest {
  std::int64_t nChannelID = 0;
  std::int64_t nFinalMsgID = 0;
  std::uint32_t nDesiredCount = 0;
};

struct TMessageResult {
  std::string strMessage;
  std::int64_t nChannelID = 0;
};

struct TStreamingInfoRec {
  std::int64_t nUserID = 0;
  std::int64_t nChannelID = 0;
  std::string strData;  // a JSON signalling text

  std::string ToString() const;
};

struct TUserStatusRequest {
  std::int64_t nChannelID = 0;
};

struct TUserInfoChecksum {
  std::int64_t nUserID = 0;
  std::uint32_t nChecksum = 0;
};

// Orders user-checksum lists by user id, so that a user is found by halving the list.
struct TUserInfoChecksumUserIDComparer {
  static int Compare(const TUserInfoChecksum& Left, const TUserInfoChecksum& Right) {
    return Left.nUserID < Right.nUserID ? -1 : Left.nUserID == Right.nUserID ? 0 : 1;
  }
  bool operator()(const TUserInfoChecksum& Left, const TUserInfoChecksum& Right) const {
    return Compare(Left, Right) < 0;
  }
};

struct TChatFileHistory {
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nSize = 0;
  std::string strFileName;
  std::string strDiskFileName;
  TDateTime dtDate = 0;
};

// The chat window's form of a file of the history; its pictures stay empty here.
struct TChatFileHistoryVisual : TChatFileHistory {};

// The status of one member of a channel.
struct ChannelUserStatusRec {
  std::int64_t nChannelID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nLastSentMsgID = 0;
  std::int64_t nLastReadMsgID = 0;
  bool bWriting = false;
  bool bInCall = false;
  TChannelUserState cusUserState = TChannelUserState::cusUnknown;
  TChannelNotificationState cnsNotificationState = TChannelNotificationState::Unknown;
  TChannelUserType cutUserType = TChannelUserType::cutUnknown;
  std::uint32_t nUserChecksum = 0;
};

// The role of many members at once (WM_CHANNELMANAGER_CHANNEL_USERS_ATTRIBUTE_CHANGED).
struct ChannelUsersAttributeRec {
  std::int64_t nChannelID = 0;
  std::vector<std::int64_t> lstUsers;
  TAttributeType AttributeType = TAttributeType::tatUserType;
  std::uint8_t Value = 0;  // for the user type, a TChannelUserType
};

// One day of a channel's message checksums (WM_CHANNELMANAGER_CHANNEL_MESSAGE_CHECKSUM).
struct ChannelMessageChecksumRec {
  std::int64_t nChannelID = 0;
  TDateTime dtDate = 0;
  std::uint32_t nChecksum = 0;
  std::int64_t nFirstMsgID = -1;  // the receiver fills both from its own history
  std::int64_t nLastMsgID = -1;
};

// Who gave a message a reaction (WM_CHANNELMANAGER_CHANNEL_REACTION_LIST).
struct ChannelReactionListRec {
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  TReactionType Reaction = TReactionType::ratLike;
  std::vector<std::int64_t> lstUsers;
};

// One reader of a message, three 8-byte values copied as received.
using ChannelReadEntry = std::array<std::uint8_t, 24>;

// Who read a message (WM_CHANNELMANAGER_CHANNEL_READ_LIST).
struct ChannelReadListRec {
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::vector<ChannelReadEntry> lstRead;
};

// A channel's file history (WM_CHANNELMANAGER_FILE_HISTORY).
struct ChannelFileHistoryResultRec {
  std::vector<TChatFileHistory> lstFiles;
  std::int32_t nTotalCount = 0;  // files in the channel in all
};

// Each gives the value's name; a value without one gives its decimal number.
std::string ChannelMessageTypeToString(TChannelMessageType value);
std::string ChannelRequestTypeToString(TChannelRequestType value);
std::string ReactionTypeToString(TReactionType value);
std::string DownloadTypeToString(TDownloadType value);
std::string ChatRequestResultToString(TChatRequestResult value);
std::string ChannelUserStateToString(TChannelUserState value);
std::string ChannelUserTypeToString(TChannelUserType value);
std::string ChannelTypeToString(TChannelType value);
std::string UserRequestTypeToString(TUserRequestType value);
std::string ChannelMessageActionToString(TChannelMessageAction value);
std::string SearchFilterTypeToString(TSearchFilterType value);
std::string ChannelNotificationStateToString(TChannelNotificationState value);
std::string ChatErrorTypeToString(TChatErrorType value);
// Any other value gives "Invalid Live Type".
std::string EmbeddedLiveTypeToString(TEmbeddedLiveType value);
// The user-type attribute names its value's user type; any other gives "Invalid Attribute Type".
std::string AttributeTypeToString(TAttributeType type, std::uint8_t value);

}  // namespace velmar
