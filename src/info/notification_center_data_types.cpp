/*
 * Turns the notification records, their enum values and channel keys into text, mainly one-line
 * descriptions for the log.
 */
#include "info/notification_center_data_types.h"

#include <fmt/format.h>

#include "core/log_text.h"

namespace velmar {

std::string NotificationMessageRec::ToString() const {
  std::string text = fmt::format("MsgID={}", nMsgID);
  // Neither -1 nor the default 0 names a history request, so both are left out of the text.
  if (nRequestID > 0) text += fmt::format(" | RequestID={}", nRequestID);
  return text + fmt::format(" Link={} Title Link={}", strLink, strLinkTitle);
}

std::string NotificationMessageActionToSendRec::ToString() const {
  return fmt::format("Broker={} Channel={} MsgID={} Action={} Text=\"{}\" Value1={}", nBrokerID, nChannelID, nMsgID,
                     MessageActionToStr(Action), strText, nValue1);
}

std::string NotificationChannelRequestRec::ToString() const {
  std::string text =
      fmt::format("Broker={} Channel={} ReqType={}", nBrokerID, nChannelID, ChannelRequestTypeToString(ReqType));
  // Only these two kinds print the message id and the start byte. With nID 7 and nValue1 3000 the
  // text ends in "MsgID=7 Position=3000"; a photo request ends after ReqType.
  if (ReqType == TChannelRequestType::crtFileDownload || ReqType == TChannelRequestType::crtFileThumbnailDownload) {
    text += fmt::format(" MsgID={} Position={}", nID, nValue1);
  }
  return text;
}

std::string NotificationMessageHistoryRequest::ToString() const {
  // The prefix marks a request whose answer replaces the local history, so the two kinds can be
  // told apart in the log.
  return fmt::format("{}Broker={} Channel={} | {} to {} | Count={} | RequestID={}",
                     bChecksumRequest ? "[Checksum] " : "", nBrokerID, nChannelID, DateTimeToLogStr(dtStart),
                     DateTimeToLogStr(dtEnd), nDesiredCount, nRequestID);
}

std::string MessageActionToStr(TNotificationMessageAction value) { return EnumName(value); }

std::string NotificationMessageTypeToStr(TNotificationMessageType value) { return EnumName(value); }

std::string ChannelIdentifierText(const NotificationChannelIdentifier& channel) {
  return fmt::format("Broker={} Channel={}", channel.nBrokerID, channel.nChannelID);
}

}  // namespace velmar
