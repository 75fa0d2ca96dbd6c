// Chat messages on the wire: new messages and actions on them, single messages, reaction and read lists.

#include <fmt/format.h>

#include "chat/channel_message.h"
#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

// Longer texts are cut to this many UTF-16 units, so that a message frame stays well inside its limit.
constexpr std::size_t c_nMessageTextLimit = 830;

void CutMessageText(std::string& text) {
  if (Utf16Length(text) > c_nMessageTextLimit) text = std::string(CutToUnits(text, c_nMessageTextLimit));
}

constexpr std::array c_arFirstReactions = {TReactionType::ratLike,  TReactionType::ratDislike,  TReactionType::ratHeart,
                                           TReactionType::ratLaugh, TReactionType::ratSurprise, TReactionType::ratSad,
                                           TReactionType::ratAngry};

}  // namespace

void TTradingRoomProtocolDecoder::ChannelNewMessage(ChannelNewMessageToSendRec message) {
  if (FindPendingMessage(message.nRequestID)) {
    AppendLogChat("TTradingRoomProtocolDecoder.ChannelNewMessage: Discard duplicate request | {}", message.ToString());
    return;
  }
  if (!CanSendRequest()) {
    AppendLogChat("TTradingRoomProtocolDecoder.ChannelNewMessage: Cant Send {}", message.ToString());
    return;
  }
  CutMessageText(message.strText);
  auto entry = NewPendingSendMsg(TPendingMessageType::ChannelNewMessage);
  entry->nRequestID = message.nRequestID;
  entry->strPath = message.strFilePath;
  entry->nFileID = -1;
  entry->pData = std::move(message);
  auto& msg = AddPending(std::move(entry));
  if (!msg.strPath.empty()) {
    if (CanStartUpload(msg)) {
      UploadEntry(msg);
    } else {
      AppendLogChat("TTradingRoomProtocolDecoder.ChannelNewMessage: Delayed Upload {}", msg.ToString());
    }
    return;
  }
  if (!SendNewMessageFrame(msg)) return;
  AppendLogChat("TTradingRoomProtocolDecoder.ChannelNewMessage: {}", msg.ToString());
}

// The message itself, with the server's id of its attachment once that is up.
bool TTradingRoomProtocolDecoder::SendNewMessageFrame(PendingSendMsg& entry) {
  const auto& data = *entry.Data<ChannelNewMessageToSendRec>();
  return SendFrameOrDrop("ChannelNewMessage", entry, [&](TByteWriter& out) {
    WriteRequestHead(out, 9, 1);
    out.Int64(entry.nRequestID);
    out.Int64(data.nChannelID);
    out.Int64(data.nAuxID);
    WriteText(out, data.strText);
    out.Int64(entry.nFileID);
    out.Write(data.cmtType);
    out.Boolean(data.bParseMsg);
  });
}

void TTradingRoomProtocolDecoder::ChannelMessageAction(ChannelMessageActionToSendRec action) {
  CutMessageText(action.strText);
  auto entry = NewPendingSendMsg(TPendingMessageType::ChannelMessageAction);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = std::move(action);
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) return;
  const auto& data = *msg.Data<ChannelMessageActionToSendRec>();
  if (!SendFrameOrDrop("ChannelMessageAction", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 10, 1);
        out.Int64(msg.nRequestID);
        out.Int64(data.nChannelID);
        out.Int64(data.nMsgID);
        out.Write(data.Action);
        WriteText(out, data.strText);
        out.Int64(data.nValue1);
        out.Boolean(data.bParseMsg);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.ChannelMessageAction: {}", msg.ToString());
}

void TTradingRoomProtocolDecoder::SendRequestChannelMessageSingle(ChannelMessageSingleRec& record) {
  if (!CanSendRequest()) return;
  record.nRequestID = GetNextUniqueID();
  if (!SendFrame("SendRequestChannelMessageSingle", nullptr, [&](TByteWriter& out) {
        WriteRequestHead(out, 19);
        out.Int64(record.nRequestID);
        out.Int64(record.nChannelID);
        out.Int64(record.nChannelMessageID);
      })) {
    return;
  }
  AppendLogConnection(
      fmt::format("TTradingRoomProtocolDecoder.SendRequestChannelMessageSingle: RequestID={} ChannelID={} MessageID={}",
                  record.nRequestID, record.nChannelID, record.nChannelMessageID),
      BrivantoServiceType::nstInfo);
}

// The block of a message from its id on, as new messages, single messages and histories carry it.
void TTradingRoomProtocolDecoder::ReadMessageBlock(TFrameReader& in, TChannelMessage& message, bool bLenient) {
  message.SetMsgID(in.Int64());
  message.SetAuxID(in.Int64());
  message.SetAuthorID(in.Int64());
  message.SetDate(in.DateTime());
  message.SetMsgType(in.Read<TChannelMessageType>());
  message.SetLanguage(in.Read<TLanguage>());
  message.SetChangeType(in.Read<TMessageChangeType>());
  for (const auto reaction : c_arFirstReactions) message.SetReactionCount(reaction, in.Int32());
  message.SetText(bLenient ? in.LenientText(this) : in.Text());
  message.SetFileName(bLenient ? in.LenientText(this) : in.Text());
  message.SetFileSize(in.Int64());
  message.SetReactionCount(TReactionType::ratGain, in.Int32());
  message.SetReactionCount(TReactionType::ratLoss, in.Int32());
  message.SetMyReaction(in.Read<TReactionType>());
  message.SetConfirmed(true);
}

void TTradingRoomProtocolDecoder::ProcessChannelNewMessage(TFrameReader& in) {
  const std::int64_t nChannelID = in.Int64();
  const std::int64_t nRequestID = in.Int64();
  in.Word();
  auto message = std::make_unique<TChannelMessage>();
  ReadMessageBlock(in, *message, true);
  message->SetRequestID(nRequestID);
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelNewMessage: Channel={}{} Request={}", nChannelID,
                message->ToString(), nRequestID);
  if (const auto thread = ChatDaemonThread(); thread != 0) {
    SafePostThreadMessage(thread, WM_CHANNELMANAGER_CHANNEL_NEW_MESSAGE, std::move(message), std::int64_t{nChannelID});
  }
  if (nRequestID >= 0) RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::ProcessChannelMessageSingle(TFrameReader& in) {
  const std::int64_t nChannelID = in.Int64();
  in.Byte();
  const std::int64_t nRequestID = in.Int64();
  in.Word();
  auto message = std::make_unique<TChannelMessage>();
  ReadMessageBlock(in, *message, false);
  const std::int64_t nMsgID = message->nMsgID();
  if (auto* daemon = g_ChatDaemon.load()) daemon->SingleMessage(std::move(message), nChannelID);
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageSingle: ChannelID={} MsgID={} RequestID={}",
                nChannelID, nMsgID, nRequestID);
  if (nRequestID >= 0) RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::ProcessChannelMessageReactionList(TFrameReader& in) {
  const std::int64_t nChannelID = in.Int64();
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  if (!m_lstMsgReactionList) m_lstMsgReactionList.emplace();
  while (in.Has(sizeof(std::int64_t))) m_lstMsgReactionList->push_back(in.Int64());
  if (!bLast) return;
  auto users = std::move(*m_lstMsgReactionList);
  m_lstMsgReactionList.reset();
  if (const auto* request =
          FindPendingMessage(nRequestID) ? FindPendingMessage(nRequestID)->ChannelRequestData() : nullptr) {
    if (const auto thread = ChatDaemonThread(); thread != 0) {
      const auto reaction = TReactionType{static_cast<std::uint8_t>(request->nValue1 & 0xFF)};
      AppendLogChat(
          "TTradingRoomProtocolDecoder.ProcessChannelMessageReactionList: Channel: {} | MsgID: {} | {}: {} users | "
          "Request: {}",
          nChannelID, request->nID, ReactionTypeToString(reaction), users.size(), nRequestID);
      SafePostThreadMessage(
          thread, WM_CHANNELMANAGER_CHANNEL_REACTION_LIST,
          ChannelReactionListRec{
              .nChannelID = nChannelID, .nMsgID = request->nID, .Reaction = reaction, .lstUsers = std::move(users)});
    } else {
      AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageReactionList: g_ChatDaemon Invalid");
    }
  } else {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageReactionList: Channel: {} | Request: {}",
                  nChannelID, nRequestID);
  }
  RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::ProcessChannelMessageReadList(TFrameReader& in) {
  const std::int64_t nChannelID = in.Int64();
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  if (!m_lstMsgReadList) m_lstMsgReadList.emplace();
  while (in.Has(sizeof(ChannelReadEntry))) {
    ChannelReadEntry entry;
    const auto bytes = in.Bytes(entry.size());
    std::ranges::copy(bytes, entry.begin());
    m_lstMsgReadList->push_back(entry);
  }
  if (!bLast) return;
  auto read = std::move(*m_lstMsgReadList);
  m_lstMsgReadList.reset();
  const auto* msg = FindPendingMessage(nRequestID);
  const auto* request = msg ? msg->ChannelRequestData() : nullptr;
  if (const auto window = ChannelManagerWindow(); request && window != NoWindow) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageReadList: {}", msg->ToString());
    SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_READ_LIST,
                    ChannelReadListRec{.nChannelID = nChannelID, .nMsgID = request->nID, .lstRead = std::move(read)});
  } else if (!request) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageReadList: Channel: {} | Request: {}", nChannelID,
                  nRequestID);
  }
  RequestDone(nRequestID);
}

}  // namespace velmar
