// The records of the notification centre: the channels per broker in which the server publishes notifications to the
// user. Plain values that pass between the Info client's notification decoder, its history files and its history
// manager, all on the Info client thread; a record handed over belongs to its receiver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chat/trading_room_data_types.h"
#include "core/enum_names.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TNotificationMessageType, std::uint8_t, nmtText, nmtTextAndStartup, nmtTextAndInstant, nmtSpotLight1,
            nmtSpotLight2);
VELMAR_ENUM(TNotificationMessageAction, std::int8_t, nmaUnknown = -1, nmaMsgRead, nmaMsgSent, nmaMsgLinkClicked);

// The key of a channel everywhere.
struct NotificationChannelIdentifier {
  std::uint16_t nBrokerID = 0;  // 0 for channels of no broker
  std::int64_t nChannelID = 0;

  friend bool operator==(const NotificationChannelIdentifier&, const NotificationChannelIdentifier&) = default;
};

struct NotificationMessageRec {
  std::int64_t nMsgID = 0;  // histories are ordered by it
  std::int64_t nAuthorID = 0;
  TDateTime dtDate = 0;  // by the server's clock; the days of the checksums follow it
  std::string strText;
  std::string strTitle;
  TDateTime dtSent = 0;
  TDateTime dtRead = 0;  // 0 = not read
  TNotificationMessageType MsgType{};
  std::string strFileName;  // on the server; empty when nothing is attached
  std::int64_t nFileSize = 0;
  std::string strLink;
  std::string strLinkTitle;
  std::int64_t nRequestID = 0;  // -1, or the history request that brought it; never stored
  std::string strFullFilePath;  // the downloaded attachment
  std::string strThumbnailPath;
  bool bIsRead = false;
  bool bHasPopedUp = false;

  std::string ToString() const;
};

struct NotificationMessageActionToSendRec {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  TNotificationMessageAction Action = TNotificationMessageAction::nmaUnknown;
  std::string strText;
  std::int64_t nValue1 = -1;  // -1 when not used

  std::string ToString() const;
};

struct NotificationChannelRequestRec {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  TChannelRequestType ReqType = TChannelRequestType::crtUnknown;
  std::int64_t nID = 0;      // the message id of a file request
  std::int64_t nValue1 = 0;  // of a file request: the byte from which the server is to send

  std::string ToString() const;
};

struct NotificationMessageHistoryRequest {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  TDateTime dtStart = 0;  // 0 for an empty history or a checksum request
  TDateTime dtEnd = 0;
  std::int32_t nDesiredCount = 0;
  std::int64_t nRequestID = 0;    // taken when the request goes out
  bool bChecksumRequest = false;  // the answer replaces the local history instead of joining it
  std::int64_t dtRequest = 0;

  std::string ToString() const;
};

struct NotificationMessageChecksumRequest {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  TDateTime dtStart = 0;  // the first day to compare; 0 for an empty history
  std::int64_t nRequestID = 0;
};

// The checksum of one day of one channel.
struct NotificationMessageChecksumRec {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  TDateTime dtDate = 0;  // the day, at time 0
  std::uint32_t nChecksum = 0;
  std::int64_t nFirstMsgID = -1;  // both -1 in the server's entries
  std::int64_t nLastMsgID = -1;
};

struct NotificationChannelBasicInfoRec {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  std::string strName;
  std::uint8_t ChannelType = 0;  // as sent
  std::int64_t nDirectUserID = 0;
  std::uint32_t nPhotoChecksum = 0;
  std::uint32_t nThumbnailChecksum = 0;
  std::uint8_t verType = 0;
  std::string strDescription;
  std::uint8_t cutDefaultUserType = 0;
  std::uint8_t hutHideUsers = 0;
  bool bBlockForward = false;
  bool bBlockAttachmentSaving = false;
  bool bBlockGroupInvite = false;
};

// RequestType 1 asks for a fresh copy under a name of its own; any other value may reuse a file already in place.
inline constexpr std::uint8_t c_nFreshCopyRequest = 1;

struct NotificationFileDownloadRequest {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::string strFileDir;  // ends in "/"
  std::string strFileName;
  TDownloadType DownloadType = TDownloadType::dwtUnknown;
  std::uint8_t RequestType = 0;
};

struct NotificationFileDownloadResultRec {
  std::uint16_t nBrokerID = 0;
  std::int64_t nChannelID = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nUserID = 0;  // the channel field of the answer, for user photos
  TDownloadType DownloadType = TDownloadType::dwtUnknown;
  std::string strFullPath;     // where the file was saved
  std::int32_t nProgress = 0;  // 0 to 100
  bool bCanceled = false;
  std::uint8_t RequestType = 0;
  std::optional<TBytes> FileMemory;  // the whole file, in the last result only
  std::string strFileExtension;      // with its dot
};

// Names, or the number of a value without one.
std::string MessageActionToStr(TNotificationMessageAction value);
std::string NotificationMessageTypeToStr(TNotificationMessageType value);
std::string ChannelIdentifierText(const NotificationChannelIdentifier& channel);  // "Broker=1 Channel=2"

}  // namespace velmar
