// Who is in a channel and what each member does: member search, member status, the status of all members and the
// change of the members' role.

#include <fmt/format.h>

#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "platform/encodings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

TChannelUserState UserStateOf(std::uint8_t value) {
  return value > 8 ? TChannelUserState::cusUnknown : TChannelUserState{value};
}

std::string StatusText(const ChannelUserStatusRec& status) {
  return fmt::format(
      "Channel={} User={} LastSent={} LastRead={} Writing={} State={} UserType={} InCall={} NotificationState={}",
      status.nChannelID, status.nUserID, status.nLastSentMsgID, status.nLastReadMsgID, BoolToStr(status.bWriting),
      ChannelUserStateToString(status.cusUserState), ChannelUserTypeToString(status.cutUserType),
      BoolToStr(status.bInCall), ChannelNotificationStateToString(status.cnsNotificationState));
}

}  // namespace

void TTradingRoomProtocolDecoder::RequestChannelSearchMember(ChannelMemberSearchRequest request) {
  auto entry = NewPendingSendMsg(ChannelSearchMember);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = std::move(request);
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) return;
  const auto& data = *msg.Data<ChannelMemberSearchRequest>();
  // One byte per character, in the system code page.
  const std::string key = Utf8ToAnsi(data.strSearchKey);
  if (!SendFrameOrDrop("RequestChannelSearchMember", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 17);
        out.Int64(msg.nRequestID);
        out.Int64(data.nChannelID);
        WriteText(out, key);
        out.Int32(data.nStartItem);
        out.Int32(data.nItemCount);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.RequestChannelSearchMember: {}", msg.ToString());
}

void TTradingRoomProtocolDecoder::SendUserStatusRequest(TUserStatusRequest request, PendingSendMsg* SendMsg) {
  PendingSendMsg* msg = SendMsg;
  if (!msg) {
    auto entry = NewPendingSendMsg(UserStatusRequest);
    entry->nRequestID = GetNextUniqueID();
    entry->pData = request;
    msg = &AddPending(std::move(entry));
  }
  if (!CanSendRequest()) {
    AppendLogChat("TTradingRoomProtocolDecoder.SendUserStatusRequest: Delayed | {}", msg->ToString());
    return;
  }
  const std::int64_t nChannelID = msg->Data<TUserStatusRequest>()->nChannelID;
  if (!SendFrameOrDrop("SendUserStatusRequest", *msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 20);
        out.Int64(msg->nRequestID);
        out.Int64(nChannelID);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.SendUserStatusRequest: {}", msg->ToString());
}

void TTradingRoomProtocolDecoder::ProcessChannelSearchMember(TFrameReader& in) {
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  const std::int64_t nChannelID = in.Int64();
  const std::uint16_t count = in.Word();
  auto& members = m_dctChannelUserSearch[nRequestID];
  std::string users;
  for (std::uint16_t i = 0; i < count && in.BeforeEnd(); ++i) {
    const std::size_t start = in.Position();
    const std::uint16_t size = in.Word();
    ChannelMemberSearchedRec member;
    member.nUserID = in.Int64();
    member.cusState = TChannelUserState{in.Byte()};
    member.cutUserType = TChannelUserType{in.Byte()};
    member.nUserChecksum = in.UInt32();
    member.bInCall = in.Boolean();
    if (start + size > in.Position()) in.Seek(start + size);
    users += fmt::format("{} ", member.nUserID);
    members.push_back(member);
  }
  if (!bLast) return;
  auto list = std::move(members);
  m_dctChannelUserSearch.erase(nRequestID);
  AppendLogChat(
      "TTradingRoomProtocolDecoder.ProcessChannelSearchMember: Automatic response | Count={} ChannelID={} Users={}",
      list.size(), nChannelID, users);
  RequestDone(nRequestID);
  if (auto* manager = g_ChannelManager.load()) manager->MemberSearchResult(std::move(list), nChannelID);
}

void TTradingRoomProtocolDecoder::ProcessChannelUserStatus(TFrameReader& in) {
  ChannelUserStatusRec status;
  status.nChannelID = in.Int64();
  status.nUserID = in.Int64();
  status.nLastSentMsgID = in.Int64();
  status.nLastReadMsgID = in.Int64();
  status.bWriting = in.Boolean();
  status.cusUserState = UserStateOf(in.Byte());
  status.cnsNotificationState = TChannelNotificationState{in.Byte()};
  const std::int64_t nRequestID = in.Int64();
  status.cutUserType = TChannelUserType{in.Byte()};
  if (in.BeforeEnd()) status.nUserChecksum = in.UInt32();
  if (in.BeforeEnd()) status.bInCall = in.Boolean();
  if (status.nUserID == m_nUserID) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelUserStatus: {}", StatusText(status));
    using enum TChannelUserState;
    if (IsOneOf(status.cusUserState, cusRemoved, cusBanned, cusExpired, cusRejected)) {
      CleanPendingRequestsFromChannel(status.nChannelID);
    }
  }
  if (auto* daemon = g_ChatDaemon.load()) daemon->MemberStatus(status);
  RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::ProcessAllUserChannelStatus(TFrameReader& in) {
  const std::int64_t nChannelID = in.Int64();
  const auto ownState = TChannelNotificationState{in.Byte()};
  in.Byte();
  const std::uint16_t count = in.Word();
  auto* daemon = g_ChatDaemon.load();
  for (std::uint16_t i = 0; i < count && in.BeforeEnd(); ++i) {
    const std::size_t start = in.Position();
    const std::size_t end = start + in.Word();
    const auto inside = [&](std::size_t width) { return in.Position() + width <= end; };
    ChannelUserStatusRec status;
    status.nChannelID = nChannelID;
    if (inside(8)) status.nUserID = in.Int64();
    if (inside(8)) status.nLastSentMsgID = in.Int64();
    if (inside(8)) status.nLastReadMsgID = in.Int64();
    if (inside(1)) status.bWriting = in.Boolean();
    if (inside(1)) status.cusUserState = UserStateOf(in.Byte());
    if (inside(1)) status.cutUserType = TChannelUserType{in.Byte()};
    if (inside(4)) status.nUserChecksum = in.UInt32();
    if (inside(1)) status.bInCall = in.Boolean();
    in.Seek(std::max(end, in.Position()));
    if (status.nUserID == m_nUserID) {
      status.cnsNotificationState = ownState;
      AppendLogChat("TTradingRoomProtocolDecoder.ProcessAllUserChannelStatus: {}", StatusText(status));
    }
    if (daemon) daemon->MemberStatus(status);
  }
}

void TTradingRoomProtocolDecoder::ProcessUpdateUsersAttribute(TFrameReader& in) {
  const std::int64_t nChannelID = in.Int64();
  const auto type = in.Read<TAttributeType>();
  const std::uint8_t value = type == TAttributeType::tatUserType ? in.Byte() : 0;
  const bool bLast = in.Boolean();
  const std::int32_t expected = in.Int32();
  auto& users = m_dctUserAttributeChange[nChannelID];
  while (in.Has(sizeof(std::int64_t))) users.push_back(in.Int64());
  if (!bLast) return;
  auto list = std::move(users);
  m_dctUserAttributeChange.erase(nChannelID);
  const std::string attribute = AttributeTypeToString(type, value);
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessUpdateUsersAttribute: AttributeType: {} | Channel {}", attribute,
                nChannelID);
  if (type != TAttributeType::tatUserType) {
    AppendLogError("TTradingRoomProtocolDecoder.ProcessUpdateUsersAttribute: Unkown Attribute: {}", attribute);
    return;
  }
  if (std::cmp_not_equal(list.size(), expected)) {
    AppendLogError(
        "TTradingRoomProtocolDecoder.ProcessUpdateUsersAttribute: Number of users received dont match. Expected {} "
        "Received {}",
        expected, list.size());
  }
  if (const auto window = ChannelManagerWindow(); window != NoWindow) {
    SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_USERS_ATTRIBUTE_CHANGED,
                    ChannelUsersAttributeRec{
                        .nChannelID = nChannelID, .lstUsers = std::move(list), .AttributeType = type, .Value = value});
  }
}

void TTradingRoomProtocolDecoder::CleanPendingRequestsFromChannel(std::int64_t nChannelID) {
  if (nChannelID < 0) {
    AppendLogChat("TTradingRoomProtocolDecoder.CleanPendingRequestsFromChannel: ID Negativo");
    return;
  }
  for (std::size_t i = m_lstPendingMessages.size(); i-- > 0;) {
    if (i >= m_lstPendingMessages.size()) continue;
    const auto& msg = *m_lstPendingMessages[i];
    const auto* request = msg.ChannelRequestData();
    if (!request || request->nChannelID != nChannelID || msg.bSent) continue;
    AppendLogChat("TTradingRoomProtocolDecoder.CleanPendingRequestsFromChannel: Removed Pending Message={}",
                  msg.ToString());
    RequestDone(msg.nRequestID);
  }
}

}  // namespace velmar
