// The generic answer of the server to trading-room requests that carry no data of their own.

#include <fmt/format.h>

#include <algorithm>

#include "chat/channel_message_history.h"
#include "chat/trading_room_protocol_decoder.h"
#include "core/globals.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/notifications.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

bool ContainsChecksum(std::string_view text) { return LowerCase(text).find("checksum") != std::string::npos; }

}  // namespace

void TTradingRoomProtocolDecoder::ProcessRequestResult(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  const auto result = in.Read<TChatRequestResult>();
  const std::string message = in.Text();
  const std::string translated = in.Text();
  const auto error = in.Read<TChatErrorType>();
  PendingSendMsg* entry = FindPendingMessage(nRequestID);
  const bool success = result == TChatRequestResult::Success;
  const auto* channelRequest = entry ? entry->ChannelRequestData() : nullptr;
  const auto* newMessage = entry && entry->MsgType == TPendingMessageType::ChannelNewMessage
                               ? entry->Data<ChannelNewMessageToSendRec>()
                               : nullptr;
  const auto* action = entry && entry->MsgType == TPendingMessageType::ChannelMessageAction
                           ? entry->Data<ChannelMessageActionToSendRec>()
                           : nullptr;
  if (entry && entry->MsgType == TPendingMessageType::UserRequest &&
      entry->UserReq == TUserRequestType::urtUserNameCheck) {
    if (const auto window = UserManagerWindow(); window != NoWindow) {
      SafePostMessage(window, WM_USERMANAGER_USERNAME_CHECK, std::int32_t{success ? 1 : 0});
    }
  } else if (channelRequest && channelRequest->ReqType == TChannelRequestType::crtChannelNameCheck) {
    if (const auto window = ChannelManagerWindow(); window != NoWindow) {
      SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_NAME_CHECK_RESULT, std::int32_t{success ? 1 : 0});
    }
  } else if (newMessage && error == TChatErrorType::NotAllowedFileExtension) {
    if (const auto window = ChannelManagerWindow(); window != NoWindow) {
      SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_INVALIDEXT_RESULT);
    }
  } else if (newMessage && error == TChatErrorType::BlockedMessageWithLink) {
    if (auto* manager = g_ChannelManager.load()) manager->InvalidLink(newMessage->nChannelID);
    if (auto* daemon = g_ChatDaemon.load()) {
      daemon->MessageRemovedForLink(newMessage->nPendingMsgID, newMessage->nChannelID);
    }
  } else if (entry && entry->MsgType == StreamingInfo) {
    auto* manager = g_StreamingManager.load();
    if (const auto* signal = entry->Data<TStreamingInfoRec>();
        manager && signal && result == TChatRequestResult::Fail) {
      manager->CallSignalFailed(*signal);
    }
  } else if (action && action->Action == TChannelMessageAction::cmaChangeReaction &&
             error == TChatErrorType::BigGroupReactionDisabled) {
    if (auto* manager = g_ChannelManager.load()) manager->BigGroupReactionsDisabled();
  } else if (success && entry && (entry->MsgType == UserPhotoUpdate || entry->MsgType == ChannelPhotoUpdate)) {
    StartNextUpload("TTradingRoomProtocolDecoder.ProcessChannelFileAck: Sent Next | " + entry->ToString());
  } else {
    RequestResultGeneralCase(entry, nRequestID, result, message, translated, error);
    entry = FindPendingMessage(nRequestID);
  }
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessRequestResult: {} | Result={} Message=\"{}\" ErrorType={}",
                entry ? entry->ToString() : std::to_string(nRequestID), ChatRequestResultToString(result), message,
                ChatErrorTypeToString(error));
  if (!success) {
    SendStatistic(TVelmarStatisticType::stChatRequestFail, ChatRequestResultToString(result),
                  entry ? EnumName(entry->MsgType) : std::string(), ChatErrorTypeToString(error));
  }
  if (nRequestID >= 0 && nRequestID == m_MsgChannelCreateRequest) {
    if (m_tmrCreateChannel) m_tmrCreateChannel->SetEnabled(false);
    m_MsgChannelCreateRequest = -1;
  }
  RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::RequestResultGeneralCase(PendingSendMsg* entry, std::int64_t nRequestID,
                                                           TChatRequestResult result, const std::string& message,
                                                           const std::string& translated, TChatErrorType error) {
  if (!message.empty() && IsDeveloperDebugMode()) {
    std::string notice;
    if (entry) {
      AppendLogError("TTradingRoomProtocolDecoder.ProcessRequestResult : {} : {}", message, entry->ToString());
      notice = message + "\r\n" + entry->ToString();
    } else if (m_bShowChecksumError || !ContainsChecksum(message)) {
      AppendLogError("TTradingRoomProtocolDecoder.ProcessRequestResult : {} | Request: {} not found", message,
                     nRequestID);
      notice = fmt::format("Request {}\r\n{}", nRequestID, message);
      if (ContainsChecksum(message)) m_bShowChecksumError = false;
    }
    if (!notice.empty() && MainWindowHandle != NoWindow) {
      SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                      GenericPopUp{.strTitle = "(DEV) Chat RequestResult",
                                   .strMessage = std::move(notice),
                                   .ntNotification = TNotificationType::ntInfo});
    }
  }
  const auto* channelRequest = entry ? entry->ChannelRequestData() : nullptr;
  std::int64_t nChannelID = channelRequest ? channelRequest->nChannelID : -1;
  if (entry && entry->MsgType == UserChangeInfo) {
    if (const auto window = UserManagerWindow(); window != NoWindow) {
      SafePostMessage(window, WM_USERMANAGER_CHANGEUSERINFO_RESULT, translated);
    }
  } else if (entry && entry->MsgType == ChannelChangeInfo) {
    if (const auto window = ChannelManagerWindow(); window != NoWindow) {
      SafePostMessage(window, WM_CHANNELMANAGER_CHANGECHANNELINFO_RESULT, translated);
    }
  } else if (channelRequest && channelRequest->ReqType == TChannelRequestType::crtEnterUser) {
    if (const auto window = ChannelManagerWindow(); window != NoWindow) {
      SafePostMessage(window, WM_CHANNELMANAGER_ENTERUSER_RESULT, TMessageResult{translated, nChannelID},
                      static_cast<std::int32_t>(error));
    }
  }
  // The history or checksum request that this result answers, wherever it waits.
  std::unique_ptr<ChannelMessageHistoryRequest> history;
  bool bWasCurrent = false;
  const auto takeFrom = [&](auto& list) {
    const auto found =
        std::ranges::find_if(list, [&](const auto& request) { return request->nRequestID == nRequestID; });
    if (found == list.end()) return false;
    history = std::move(*found);
    list.erase(found);
    return true;
  };
  std::optional<ChannelMessageChecksumRequest> checksum;
  if (m_pCurrentHistoryRequest && m_pCurrentHistoryRequest->nRequestID == nRequestID) {
    history = std::move(m_pCurrentHistoryRequest);
    bWasCurrent = true;
  } else if (!takeFrom(m_lstMsgHistoryRequests) && !takeFrom(m_lstTimeoutedRequests)) {
    const auto found =
        std::ranges::find(m_lstMsgChecksumRequests, nRequestID, &ChannelMessageChecksumRequest::nRequestID);
    if (found != m_lstMsgChecksumRequests.end()) {
      checksum = *found;
      m_lstMsgChecksumRequests.erase(found);
    }
  }
  if (history) nChannelID = history->nChannelID;
  if (checksum) nChannelID = checksum->nChannelID;
  if (result == TChatRequestResult::InvalidChannel && nChannelID >= 0) {
    if (history) {
      AppendLogChat(
          "TTradingRoomProtocolDecoder.ProcessRequestResult: [InvalidChannel] | ignored because history | Channel={} "
          "RequestID={}",
          nChannelID, nRequestID);
    } else {
      if (const auto thread = ChatDaemonThread(); thread != 0) {
        SafePostThreadMessage(thread, WM_INVALID_CHANNEL, std::int64_t{nChannelID});
      }
      if (const auto window = ChannelManagerWindow(); window != NoWindow) {
        SafePostMessage(window, WM_INVALID_CHANNEL, std::int64_t{nChannelID}, std::int32_t{1});
      }
    }
  } else if (result == TChatRequestResult::Banned) {
    if (const auto window = UserManagerWindow(); window != NoWindow) SafePostMessage(window, WM_USERMANAGER_USER_BAN);
  } else if (result == TChatRequestResult::Success) {
    auto* users = g_UserManager.load();
    if (const auto window = UserManagerWindow(); users && users->WasBanned() && window != NoWindow) {
      SafePostMessage(window, WM_USERMANAGER_USER_UNBANNED);
    }
  }
  if (history || checksum) {
    if (history && result != TChatRequestResult::InvalidChannel) PostEmptyHistory(*history);
    if (bWasCurrent && m_tmrHistory) m_tmrHistory->SetEnabled(false);
    history.reset();
    SendNextHistoryRequest();
  }
}

}  // namespace velmar
