/*
 * Turns the chat records and their enumeration values into text for log lines, and defines the few
 * record functions that do more than hold data. A record's ToString formats its own fields and
 * passes enumeration fields to the matching function above it, which falls back to a number or a
 * fixed text for values it has no name for. Where a record keeps an enumeration inside a 64-bit
 * value, the low byte is taken out first. The functions share no mutable state, so they need no
 * order of calls.
 */
#include "chat/trading_room_data_types.h"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "chat/channel_message_history.h"
#include "core/enum_names.h"
#include "core/log_text.h"
#include "platform/text.h"

namespace velmar {

std::string ChannelMessageTypeToString(TChannelMessageType value) { return EnumName(value); }

std::string ChannelRequestTypeToString(TChannelRequestType value) { return EnumName(value); }

std::string ReactionTypeToString(TReactionType value) { return EnumName(value); }

std::string DownloadTypeToString(TDownloadType value) { return EnumName(value); }

std::string ChatRequestResultToString(TChatRequestResult value) {
  // Indexed by the enumeration's value, so the order must match TChatRequestResult: 0 is "Success"
  // and 3 is "Banned". The value 4 is past the end and gives "4".
  static constexpr std::array<std::string_view, 4> c_arTexts = {"Success", "Fail", "InvalidChannel", "Banned"};
  const std::size_t index = static_cast<std::uint8_t>(value);
  return index < c_arTexts.size() ? std::string(c_arTexts[index]) : std::to_string(index);
}

std::string ChannelUserStateToString(TChannelUserState value) { return EnumName(value); }

std::string ChannelUserTypeToString(TChannelUserType value) { return EnumName(value); }

std::string ChannelTypeToString(TChannelType value) { return EnumName(value); }

std::string UserRequestTypeToString(TUserRequestType value) { return EnumName(value); }

std::string ChannelMessageActionToString(TChannelMessageAction value) { return EnumName(value); }

std::string SearchFilterTypeToString(TSearchFilterType value) { return EnumName(value); }

std::string ChatErrorTypeToString(TChatErrorType value) { return EnumName(value); }

std::string ChannelNotificationStateToString(TChannelNotificationState value) {
  switch (value) {
    case TChannelNotificationState::Enabled: return "Enabled";
    case TChannelNotificationState::Disabled: return "Disabled";
    case TChannelNotificationState::Unknown: return "Unknown";
  }
  // Reached by bytes without a name, since an enumeration with a fixed underlying type can hold
  // any of them: 7 gives "7". The cast is needed because std::to_string doesn't accept a scoped
  // enumeration.
  return std::to_string(static_cast<std::uint8_t>(value));
}

std::string EmbeddedLiveTypeToString(TEmbeddedLiveType value) {
  switch (value) {
    case TEmbeddedLiveType::eltNone: return "None";
    case TEmbeddedLiveType::eltYoutube: return "Youtube";
    case TEmbeddedLiveType::eltZoom: return "Zoom";
  }
  return "Invalid Live Type";
}

std::string AttributeTypeToString(TAttributeType type, std::uint8_t value) {
  if (type != TAttributeType::tatUserType) return "Invalid Attribute Type";
  // The byte is taken as a TChannelUserType without a range check; 1 is cutAdmin, and an unnamed
  // value is left to ChannelUserTypeToString.
  return "tatUserType - " + ChannelUserTypeToString(TChannelUserType{value});
}

namespace {

// The low byte of a value, as the enumeration that the request type gives it.
template <class E>
E LowByte(std::int64_t value) {
  // The higher bytes are dropped: 257 gives 1, and -1 gives 255, which is the unknown value of the
  // user type, user state and notification state.
  return E{static_cast<std::uint8_t>(value & 0xFF)};
}

}  // namespace

// nID and nValue1 change their meaning with ReqType, and this switch shows which meaning applies:
// a user or a message id in one, an offset, a flag, an enumeration or a channel id in the other. A
// new request type that uses them needs a case here to have them logged.
std::string ChannelRequestRec::ToString() const {
  using enum TChannelRequestType;
  std::string text = fmt::format("Channel: {} ReqType: {}", nChannelID, ChannelRequestTypeToString(ReqType));
  switch (ReqType) {
    case crtPhotoDownload:
    case crtFileDownload:
    case crtFileThumbnailDownload:
    case crtSmallPhotoDownload: text += fmt::format(" FileStart={}", nValue1); break;
    case crtEnterUser:
    case crtChangeUserType:
      text += fmt::format(" User={} Type={}", nID, ChannelUserTypeToString(LowByte<TChannelUserType>(nValue1)));
      break;
    case crtExitUser:
    case crtBanUser:
    case crtRemoveUserBan:
    case crtChannelDelete: text += fmt::format(" User={}", nID); break;
    // Only the low byte decides, so 256 counts as not typing.
    case crtMessageTyping: text += fmt::format(" Typing={}", BoolToStr((nValue1 & 0xFF) != 0)); break;
    case crtNotificationState:
      text += " State=" + ChannelNotificationStateToString(LowByte<TChannelNotificationState>(nValue1));
      break;
    case crtUserStateChange:
      text += fmt::format(" User={} UserState={}", nID, ChannelUserStateToString(LowByte<TChannelUserState>(nValue1)));
      break;
    case crtMessageReactionList:
      text += fmt::format(" MsgID={} Reaction={}", nID, ReactionTypeToString(LowByte<TReactionType>(nValue1)));
      break;
    case crtMessageReadList: text += fmt::format(" MsgID={}", nID); break;
    // Here nValue1 is a whole channel id, so it must not be cut to its low byte as in the
    // enumeration cases.
    case crtChannelNameCheck: text += fmt::format(" Name=\"{}\" ParentChannel={}", strName, nValue1); break;
    case crtUpdateUsersType: text += " Type=" + ChannelUserTypeToString(LowByte<TChannelUserType>(nValue1)); break;
    // Types without a case, such as crtBasicInfo, are described by channel and type alone.
    default: break;
  }
  return text;
}

// The e-mail address isn't part of the text; only the flag for searching by it is.
std::string UserExtendedInfoRec::ToString() const {
  return fmt::format("[EX User {} | {} | {} | {} | {} | {}]", nUserID, strUsername, strName,
                     BoolToStr(bAllowNameSearch), BoolToStr(bAllowUserNameSearch), BoolToStr(bAllowEmailSearch));
}

std::string ChannelExtendedInfoRec::ToString() const {
  return fmt::format(
      "[EX Channel: {} | {} | {} | {} | Ongoing Call{} | LiveType {} | LiveInfo {} | LiveStart {} | LiveEnd {} | "
      "LastInfoChange {} | CanHaveLives {}]",
      nChannelID, strName, ChannelTypeToString(ChannelType), nDirectUserID, BoolToStr(bOngoingCall),
      EmbeddedLiveTypeToString(eltLiveType), strLiveInfo, DateTimeToLogStr(dtLiveStart), DateTimeToLogStr(dtLiveEnd),
      DateTimeToLogStr(dtLastInfoChange), BoolToStr(bCanHaveLives));
}

std::string ChannelCreateRequestRec::ToString() const {
  return fmt::format("strName: {} ChannelType: {} nDirectUserID: {} PendingChannelID: {}", strName,
                     ChannelTypeToString(ChannelType), nDirectUserID, nPendingChannelID);
}

// The message text is left out of the line; the auxiliary id and the file path appear only when
// set.
std::string ChannelNewMessageToSendRec::ToString() const {
  std::string text = fmt::format("Channel: {} PendingMsgID: {} Type: {}", nChannelID, nPendingMsgID,
                                 ChannelMessageTypeToString(cmtType));
  if (nAuxID != -1) text += fmt::format(" AuxID: {}", nAuxID);
  if (!strFilePath.empty()) text += " FilePath: " + strFilePath;
  return text;
}

std::string ChannelMessageActionToSendRec::ToString() const {
  std::string text =
      fmt::format("Channel: {} MsgID: {} Action: {}", nChannelID, nMsgID, ChannelMessageActionToString(Action));
  // A reaction change carries its value in nValue1, so the text is shown only for the other
  // actions, where it may be empty.
  if (Action == TChannelMessageAction::cmaChangeReaction) {
    return text + " Reaction: " + ReactionTypeToString(LowByte<TReactionType>(nValue1));
  }
  return text + " Text: " + strText;
}

std::string TStreamingInfoRec::ToString() const {
  std::string text = fmt::format("User: {} Channel: {}", nUserID, nChannelID);
  if (strData.empty()) return text + " | No data received";
  // With exceptions turned off, malformed text gives a discarded value instead of a throw. That
  // value isn't an object, so it ends in the next line, as does valid JSON of another kind, such
  // as an array.
  const auto json = nlohmann::json::parse(strData, nullptr, false);
  if (!json.is_object()) return text + " | Invalid Json | " + strData;
  // The keys are tested in a fixed order and the first match wins: a text with both "description"
  // and "reject" is logged as a description.
  if (const auto found = json.find("description"); found != json.end()) {
    std::string kind;
    if (found->is_object()) {
      // Each level is checked before use, because converting a non-string would throw. If the type
      // is missing or not a string, the line ends with an empty kind.
      if (const auto type = found->find("type"); type != found->end() && type->is_string()) kind = *type;
    }
    return text + " | Description: " + kind;
  }
  if (json.contains("reject")) return text + " | Reject";
  if (json.contains("hangup")) return text + " | Hangup";
  if (json.contains("iceCandidate")) return text + " | IceCandidate";
  if (json.contains("callOffer")) return text + " | Call Offer";
  return text + " | Unknown | " + strData;
}

// ProcessChannelList calls this before reading a record, so fields that a short record lacks keep
// these values: -1 for ids, 0 for dates and the unknown members of the enumerations.
void ChannelUpdateRec::Initialize() {
  nChannelID = -1;
  nLastMsgId = -1;
  nLastReadMsgID = -1;
  dtLastInfoChange = 0;
  dtLastValidMessage = 0;
  cusUserState = TChannelUserState::cusUnknown;
  cnsNotificationState = TChannelNotificationState::Unknown;
  cutUserType = TChannelUserType::cutUnknown;
}

std::string ChannelUpdateRec::ToString() const {
  return fmt::format(
      "ChannelID={} LastMessageID={} LastInfoChangeDate={} UserState={} LastValidMessageDate={} LastReadMsgID={} "
      "NotificationState={} UserType={}",
      nChannelID, nLastMsgId, DateTimeToLogStr(dtLastInfoChange), ChannelUserStateToString(cusUserState),
      DateTimeToLogStr(dtLastValidMessage), nLastReadMsgID, ChannelNotificationStateToString(cnsNotificationState),
      ChannelUserTypeToString(cutUserType));
}

// The special members are defaulted here because the header only declares TChannelMessageHistory,
// and std::unique_ptr needs the complete type to destroy it. Defaulting them in the header would
// fail to compile where that class is incomplete.
ChannelMessageHistoryRequest::ChannelMessageHistoryRequest() = default;
ChannelMessageHistoryRequest::ChannelMessageHistoryRequest(ChannelMessageHistoryRequest&&) noexcept = default;
ChannelMessageHistoryRequest& ChannelMessageHistoryRequest::operator=(ChannelMessageHistoryRequest&&) noexcept =
    default;
ChannelMessageHistoryRequest::~ChannelMessageHistoryRequest() = default;

// The record can be moved but not copied, as it owns its history, so the fields are copied one by
// one and lstHistory stays null. A field added to the record must be added here too, or the copy
// silently keeps its default.
ChannelMessageHistoryRequest ChannelMessageHistoryRequest::CopyWithoutHistory() const {
  ChannelMessageHistoryRequest copy;
  copy.nChannelID = nChannelID;
  copy.dtStart = dtStart;
  copy.dtEnd = dtEnd;
  copy.nDesiredCount = nDesiredCount;
  copy.nRequestID = nRequestID;
  copy.bChecksumRequest = bChecksumRequest;
  copy.dtRequest = dtRequest;
  return copy;
}

std::string ChannelMessageHistoryRequest::ToString() const {
  // The checksum flag appears only as a prefix; dtRequest and the collected history aren't in the
  // text.
  return fmt::format("{}{} | {} to {} | Count: {} | Request: {}",
                     bChecksumRequest ? "[Checksum] Channel: " : "Channel: ", nChannelID, DateTimeToLogStr(dtStart),
                     DateTimeToLogStr(dtEnd), nDesiredCount, nRequestID);
}

}  // namespace velmar
