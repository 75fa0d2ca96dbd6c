// Channels in the trading room: the generic channel request, basic and extended information, changes, creation with
// its time-out, the user's channel list and the pinned channels.

#include <fmt/format.h>

#include <algorithm>

#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

// The count goes out as a single byte in SendRequestPinnedList, so 255 is the most a frame can
// state. A list of 256 would be cast to a count of 0 with 256 ids still behind it.
constexpr std::size_t c_nMaxPinnedChannels = 255;

// The pinned message of a change of channel information.
void WritePinnedMessage(TByteWriter& out, const TPinnedMessage& pinned) {
  // The order is text, message id, author, date, type, file name, the same in which
  // ProcessChannelBasicInfo reads a pinned message back. Change both together.
  WriteText(out, pinned.strMessage);
  out.Int64(pinned.nMsgID);
  out.Int64(pinned.nAuthorID);
  out.DateTime(pinned.dtMessageDate);
  out.Write(pinned.cmtType);
  WriteText(out, pinned.strFileName);
}

// A state byte beyond the last known one is unknown.
TChannelUserState ReadUserState(TByteReader& in) {
  // The limit is the highest named state before cusUnknown, cusRejected = 8. The value 7 has no
  // name but passes through unchanged, while 9 becomes cusUnknown.
  const std::uint8_t value = in.Byte();
  return value > 8 ? TChannelUserState::cusUnknown : TChannelUserState{value};
}

}  // namespace

// Serves two kinds of caller. Without SendMsg the request is new and gets a pending entry; with
// SendMsg an entry already in the list is tried again and the request argument is ignored, which
// is why PumpChannelBasicInfo can pass an empty record.
void TTradingRoomProtocolDecoder::ChannelRequest(ChannelRequestRec request, PendingSendMsg* SendMsg) {
  PendingSendMsg* msg = SendMsg;
  if (!msg) {
    // Only basic information is checked for duplicates, by channel id: while one such request is
    // pending, a second for the same channel is dropped without a log line. The other request
    // types are queued each time, even when equal.
    if (request.ReqType == TChannelRequestType::crtBasicInfo &&
        std::ranges::any_of(m_lstPendingMessages, [&](const auto& other) {
          return other->IsChannelBasicInfo() &&
                 other->template Data<ChannelRequestRec>()->nChannelID == request.nChannelID;
        })) {
      return;
    }
    // The entry joins the pending list before it is known whether it can be sent. A request held
    // back below therefore stays there to be tried later, with its id already fixed.
    auto entry = NewPendingSendMsg(TPendingMessageType::ChannelRequest);
    entry->nRequestID = GetNextUniqueID();
    entry->ChannelReq = request.ReqType;
    entry->pData = std::move(request);
    msg = &AddPending(std::move(entry));
  }
  // All three conditions must hold before anything is written. Returning here is a delay, not a
  // failure: the entry is neither finished nor removed.
  if (!CanSendRequest() || !CanStartDownload(*msg) || !CanSendBasicInfoRequest(*msg)) {
    AppendLogChat("TTradingRoomProtocolDecoder.ChannelRequest: Delayed {}", msg->ToString());
    return;
  }
  SendChannelRequest(*msg);
}

// Writes the frame from the stored entry, not from the caller's record, so a first attempt and a
// later retry send the same request under the same id.
void TTradingRoomProtocolDecoder::SendChannelRequest(PendingSendMsg& msg) {
  const auto& data = *msg.Data<ChannelRequestRec>();
  if (!SendFrameOrDrop("ChannelRequest", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 6);
        out.Int64(msg.nRequestID);
        out.Int64(data.nChannelID);
        out.Write(data.ReqType);
        out.Int64(data.nID);
        out.Int64(data.nValue1);
        // The name is an optional tail. When it is empty the frame ends after nValue1, with no
        // empty text in its place.
        if (!data.strName.empty()) WriteText(out, data.strName);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.ChannelRequest: {}", msg.ToString());
}

// Queues the change first, as ChannelRequest does, and returns quietly when sending isn't possible
// yet, leaving the entry pending.
void TTradingRoomProtocolDecoder::RequestChannelChangeInfo(ChannelExtendedInfoRec info) {
  auto entry = NewPendingSendMsg(ChannelChangeInfo);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = std::move(info);
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) return;
  const auto& data = *msg.Data<ChannelExtendedInfoRec>();
  if (!SendFrameOrDrop("RequestChannelChangeInfo", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 8, 2);
        out.Int64(msg.nRequestID);
        out.Int64(data.nChannelID);
        out.Byte(1);
        WriteText(out, data.strName);
        out.Byte(1);
        out.Write(data.ChannelType);
        const bool bDescription = data.ChannelType != TChannelType::chtDirect;
        // The description is preceded by a flag telling whether it follows. A direct channel
        // writes false and no text; the other types write true and then the text, even if it is
        // empty.
        out.Boolean(bDescription);
        if (bDescription) WriteText(out, data.strDescription);
        out.Byte(1);
        out.Write(data.cutDefaultUserType);
        out.Byte(1);
        out.Byte(data.hutHideUsers);
        out.Byte(1);
        out.Boolean(data.bBlockForward);
        out.Byte(1);
        out.Boolean(data.bBlockAttachmentSaving);
        out.Byte(1);
        out.Boolean(data.bBlockGroupInvite);
        // From here on the fields are written without the constant byte that precedes the earlier
        // ones. The receiver depends on position, so a field inserted in the middle would shift
        // everything behind it.
        out.Boolean(data.bBlockListenerReactions);
        out.Write(data.eltLiveType);
        WriteText(out, data.strLiveInfo);
        WriteText(out, data.strLiveName);
        out.DateTime(data.dtLiveStart);
        out.DateTime(data.dtLiveEnd);
        WritePinnedMessage(out, data.pmPinnedMessage);
        out.Boolean(data.bBlockSendLinks);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.RequestChannelChangeInfo: {}", msg.ToString());
}

// Of the record, nPendingChannelID isn't sent. It stays in the pending entry, from which
// ProcessChannelCreateResult or TimerChannelCreateProc takes it to tell the daemon which
// placeholder the outcome belongs to.
void TTradingRoomProtocolDecoder::RequestChannelCreate(ChannelCreateRequestRec request) {
  auto entry = NewPendingSendMsg(ChannelCreate);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = std::move(request);
  auto& msg = AddPending(std::move(entry));
  // Set before the sending check, so that DisableChannelCreateTimer can also finish a create that
  // is still waiting. The member holds one id, that of the latest create; -1 means none.
  m_MsgChannelCreateRequest = msg.nRequestID;
  if (!CanSendRequest()) return;
  const auto& data = *msg.Data<ChannelCreateRequestRec>();
  // Started only when a send is really attempted; a create held back above doesn't start the
  // time-out here.
  if (m_tmrCreateChannel) m_tmrCreateChannel->SetEnabled(true);
  if (!SendFrameOrDrop("RequestChannelCreate", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 5, 2);
        out.Int64(msg.nRequestID);
        WriteText(out, data.strName);
        out.Write(data.ChannelType);
        out.Int64(data.nDirectUserID);
        WriteText(out, data.strDescription);
        out.Write(data.cutDefaultUserType);
        out.Byte(data.hutHideUsers);
        out.Boolean(data.bBlockForward);
        out.Boolean(data.bBlockAttachmentSaving);
        out.Boolean(data.bBlockGroupInvite);
        out.Boolean(data.bBlockListenerReactions);
        out.Int64(data.nParentGroup);
      })) {
    // A failed send undoes both steps, or the timer would later report a time-out for a create
    // that never went out.
    if (m_tmrCreateChannel) m_tmrCreateChannel->SetEnabled(false);
    m_MsgChannelCreateRequest = -1;
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.RequestChannelCreate: {}", msg.ToString());
}

// Ends the wait without reporting a result to the daemon. The id is tested because -1 stands for
// no create in progress, which makes a second call harmless to the pending list.
void TTradingRoomProtocolDecoder::DisableChannelCreateTimer() {
  if (m_tmrCreateChannel) m_tmrCreateChannel->SetEnabled(false);
  if (m_MsgChannelCreateRequest >= 0) {
    RequestDone(m_MsgChannelCreateRequest);
    m_MsgChannelCreateRequest = -1;
  }
}

void TTradingRoomProtocolDecoder::TimerChannelCreateProc() {
  // Switched off first, so one start of the timer gives one time-out, whichever way the function
  // returns.
  if (m_tmrCreateChannel) m_tmrCreateChannel->SetEnabled(false);
  const auto* msg = FindPendingMessage(m_MsgChannelCreateRequest);
  const auto* data = msg ? msg->Data<ChannelCreateRequestRec>() : nullptr;
  // Covers both a missing entry and one that holds another kind of record. With no create data
  // there is no placeholder id to report, so only the log hears of it.
  if (!data) {
    AppendLogError("TTradingRoomProtocolDecoder.TimerChannelCreateProc: Timeout");
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.TimerChannelCreateProc: Timeout | {}", msg->ToString());
  // Stands in for the server's answer: no channel, no success, and the caller's placeholder id. It
  // is filled before RequestDone, because msg and data point into the pending entry.
  ChannelCreateResultRec result{
      .nChannelID = -1, .nRequestID = msg->nRequestID, .bResult = false, .nPendingChannelID = data->nPendingChannelID};
  // The pointer is loaded once into a local, so the test and the call use the same value.
  if (auto* daemon = g_ChatDaemon.load()) daemon->ChannelCreateResult(std::move(result), TChatErrorType{0});
  RequestDone(m_MsgChannelCreateRequest);
  m_MsgChannelCreateRequest = -1;
}

// Unlike the channel requests, this one has no pending entry: if it can't be sent now, it isn't
// kept for later. The new request id is written into the caller's record before sending and stays
// there even when the send fails.
void TTradingRoomProtocolDecoder::SendRequestPinnedList(PinnedChannelsListRec& record) {
  if (!CanSendRequest()) return;
  record.nRequestID = GetNextUniqueID();
  const auto sent = SendFrame("SendRequestPinnedList", nullptr, [&](TByteWriter& out) {
    // Tested before this writer puts out its first byte, so an oversized list leaves no
    // half-written body.
    if (record.lstChannels.size() > c_nMaxPinnedChannels) {
      throw EWriteError(fmt::format("{} pinned channels", record.lstChannels.size()));
    }
    WriteRequestHead(out, 18);
    out.Int64(record.nRequestID);
    out.Int64(record.nUserID);
    // An empty list is valid and goes out as a count of 0 with no ids.
    out.Byte(static_cast<std::uint8_t>(record.lstChannels.size()));
    for (const std::int64_t channel : record.lstChannels) out.Int64(channel);
  });
  if (!sent) return;
  AppendLogConnection(fmt::format("TTradingRoomProtocolDecoder.SendRequestPinnedList: {}", record.lstChannels.size()),
                      BrivantoServiceType::nstInfo);
}

void TTradingRoomProtocolDecoder::ProcessChannelCreateResult(TFrameReader& in) {
  if (m_tmrCreateChannel) m_tmrCreateChannel->SetEnabled(false);
  ChannelCreateResultRec result;
  result.nRequestID = in.Int64();
  result.nChannelID = in.Int64();
  result.bResult = in.Boolean();
  result.strMessage = in.Text();
  result.strMessageTranslated = in.Text();
  const auto error = in.Read<TChatErrorType>();
  // The entry may be gone, for instance when the time-out has already finished it. The daemon
  // still gets the result then, but nPendingChannelID keeps its default of -1.
  const auto* msg = FindPendingMessage(result.nRequestID);
  if (const auto* data = msg ? msg->Data<ChannelCreateRequestRec>() : nullptr) {
    result.nPendingChannelID = data->nPendingChannelID;
  }
  // Copied because result is moved into the daemon call, while the ids are needed after it.
  const std::int64_t nChannelID = result.nChannelID;
  const std::int64_t nRequestID = result.nRequestID;
  if (msg) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelCreateResult: {}", msg->ToString());
  } else {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelCreateResult: Channel: {} | Request: {}", nChannelID,
                  nRequestID);
  }
  if (auto* daemon = g_ChatDaemon.load()) daemon->ChannelCreateResult(std::move(result), error);
  // A negative id is only logged here; the result has already been passed on, with bResult as
  // received.
  if (nChannelID < 0) AppendLogError("TTradingRoomProtocolDecoder.ProcessChannelCreateResult : ChannelID negativo");
  if (msg) RequestDone(nRequestID);
  m_MsgChannelCreateRequest = -1;
}

// The frame has a fixed head and then optional blocks in a fixed order, each read only if bytes
// remain. A frame that stops early leaves the defaults of the record, such as cutUser and
// bBlockListenerReactions = true. Since presence is judged only by the bytes left, a block can't
// be absent while a later one is present, and new fields belong at the end.
void TTradingRoomProtocolDecoder::ProcessChannelBasicInfo(TFrameReader& in) {
  ChannelBasicInfoRec info;
  info.nChannelID = in.Int64();
  const std::int64_t nRequestID = in.Int64();
  info.strName = in.Text();
  info.ChannelType = in.Read<TChannelType>();
  info.nPhotoChecksum = in.UInt32();
  info.nDirectUserID = in.Int64();
  info.nThumbnailChecksum = in.UInt32();
  if (in.BeforeEnd()) info.verType = in.Byte();
  if (in.BeforeEnd()) info.strDescription = in.Text();
  // These five fields form one block: the single test before them means they come together or not
  // at all.
  if (in.BeforeEnd()) {
    info.cutDefaultUserType = in.Read<TChannelUserType>();
    info.hutHideUsers = in.Byte();
    info.bBlockForward = in.Boolean();
    info.bBlockAttachmentSaving = in.Boolean();
    info.bBlockGroupInvite = in.Boolean();
  }
  if (in.BeforeEnd()) info.bBlockListenerReactions = in.Boolean();
  if (in.BeforeEnd()) {
    info.nParentChannelID = in.Int64();
    info.nSubgroupCount = in.Word();
    // The loop follows the count that CheckedCount returns for 8-byte ids, while nSubgroupCount
    // keeps the number as received.
    const std::size_t count = in.CheckedCount(info.nSubgroupCount, sizeof(std::int64_t));
    for (std::size_t i = 0; i < count; ++i) info.lstSubgroupIDs.push_back(in.Int64());
  }
  AppendLogChat(
      "TTradingRoomProtocolDecoder.ProcessChannelBasicInfo: ChannelID: {} ChannelName: {} ChannelParentID: {}",
      info.nChannelID, info.strName, info.nParentChannelID);
  if (in.BeforeEnd()) info.bOngoingCall = in.Boolean();
  if (in.BeforeEnd()) {
    info.eltLiveType = in.Read<TEmbeddedLiveType>();
    info.strLiveInfo = in.Text();
    info.strLiveName = in.Text();
    info.dtLiveStart = in.DateTime();
    info.dtLiveEnd = in.DateTime();
  }
  if (in.BeforeEnd()) info.dtLastInfoChange = in.DateTime();
  if (in.BeforeEnd()) info.bCanHaveLives = in.Boolean();
  // When the frame ends before this flag, the channel type decides: a paid channel can have
  // subgroups, a public, private or direct one can't.
  info.bCanHaveSubgroups = in.BeforeEnd() ? in.Boolean() : info.ChannelType == TChannelType::chtPaid;
  if (in.BeforeEnd()) {
    auto& pinned = info.pmPinnedMessage;
    pinned.strMessage = in.Text();
    pinned.nMsgID = in.Int64();
    pinned.nAuthorID = in.Int64();
    pinned.dtMessageDate = in.DateTime();
    pinned.cmtType = in.Read<TChannelMessageType>();
    pinned.strFileName = in.Text();
  }
  if (in.BeforeEnd()) {
    info.cstChannelSize = in.Read<TChannelSizeType>();
    info.nMemberCount = in.Int32();
  }
  if (in.BeforeEnd()) info.bBlockSendLinks = in.Boolean();
  if (auto* daemon = g_ChatDaemon.load()) daemon->ChannelBasicInfo(info);
  if (nRequestID == -1)
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelBasicInfo: Channel: {}", info.nChannelID);
  // The answered request is finished before the pump runs, so the waiting requests are judged by
  // the state after this answer.
  RequestDone(nRequestID);
  PumpChannelBasicInfo();
}

// Sends waiting basic-information requests in list order until one doesn't go out. With A, B and C
// waiting, if A is sent and B is delayed, C isn't tried until the next answer calls this again.
void TTradingRoomProtocolDecoder::PumpChannelBasicInfo() {
  for (std::size_t i = 0; i < m_lstPendingMessages.size(); ++i) {
    auto& msg = *m_lstPendingMessages[i];
    if (!msg.IsChannelBasicInfo() || msg.bSent) continue;
    // The id is kept because sending may remove the entry, after which msg must not be used. The
    // entry is looked up again by id for the same reason, and the loop goes by index because the
    // list can change under it.
    const std::int64_t id = msg.nRequestID;
    ChannelRequest({}, &msg);
    const auto* after = FindPendingMessage(id);
    // A missing entry counts like an unsent one. Stopping here avoids running every remaining
    // request into the same obstacle.
    if (!after || !after->bSent) break;
  }
}

// Close to the basic layout but not interchangeable with it: there is no request id, the creation
// date follows the type, and the pinned message, channel size and member count are absent. The
// result goes to the channel manager window, not to the daemon.
void TTradingRoomProtocolDecoder::ProcessChannelExtendedInfo(TFrameReader& in) {
  ChannelExtendedInfoRec info;
  info.nChannelID = in.Int64();
  info.strName = in.Text();
  info.ChannelType = in.Read<TChannelType>();
  info.dtCreated = in.DateTime();
  info.nPhotoChecksum = in.UInt32();
  info.nDirectUserID = in.Int64();
  info.nThumbnailChecksum = in.UInt32();
  // Here one test covers both the version byte and the description; the basic information tests
  // for each separately.
  if (in.BeforeEnd()) {
    info.verType = in.Byte();
    info.strDescription = in.Text();
  }
  if (in.BeforeEnd()) {
    info.cutDefaultUserType = in.Read<TChannelUserType>();
    info.hutHideUsers = in.Byte();
    info.bBlockForward = in.Boolean();
    info.bBlockAttachmentSaving = in.Boolean();
    info.bBlockGroupInvite = in.Boolean();
  }
  if (in.BeforeEnd()) info.bBlockListenerReactions = in.Boolean();
  if (in.BeforeEnd()) {
    info.nParentChannelID = in.Int64();
    info.nSubgroupCount = in.Word();
    const std::size_t count = in.CheckedCount(info.nSubgroupCount, sizeof(std::int64_t));
    for (std::size_t i = 0; i < count; ++i) info.lstSubgroupIDs.push_back(in.Int64());
  }
  if (in.BeforeEnd()) info.bOngoingCall = in.Boolean();
  if (in.BeforeEnd()) {
    info.eltLiveType = in.Read<TEmbeddedLiveType>();
    info.strLiveInfo = in.Text();
    info.strLiveName = in.Text();
    info.dtLiveStart = in.DateTime();
    info.dtLiveEnd = in.DateTime();
  }
  if (in.BeforeEnd()) info.dtLastInfoChange = in.DateTime();
  if (in.BeforeEnd()) info.bCanHaveLives = in.Boolean();
  info.bCanHaveSubgroups = in.BeforeEnd() ? in.Boolean() : info.ChannelType == TChannelType::chtPaid;
  if (in.BeforeEnd()) info.bBlockSendLinks = in.Boolean();
  // Saved for the log line, since info may be moved into the posted message. Without a window the
  // record is discarded, yet the line is still written.
  const std::int64_t nChannelID = info.nChannelID;
  if (const auto window = ChannelManagerWindow(); window != NoWindow) {
    SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_EXTENDED_INFO, std::move(info));
  }
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelExtendedInfo: Channel: {}", nChannelID);
}

// A list may come in several frames. Each adds its channels to m_lstUserChannels, and only the one
// marked last hands the whole list to the daemon, with the user id of that last frame.
void TTradingRoomProtocolDecoder::ProcessChannelList(TFrameReader& in) {
  const bool bLast = in.Boolean();
  const std::int64_t nUserID = in.Int64();
  const std::uint16_t count = in.Word();
  if (!m_lstUserChannels) m_lstUserChannels.emplace();
  for (std::uint16_t i = 0; i < count && in.BeforeEnd(); ++i) {
    const std::size_t start = in.Position();
    // The length counts its own two bytes, as start is taken before it is read. A full record is
    // 45 long: 2 + 4 * 8 + 1 + 10. With start 100 and length 35, end is 135, the user state is the
    // last field to fit, and the final block keeps its initial values.
    const std::size_t end = start + in.Word();
    const auto inside = [&](std::size_t width) { return in.Position() + width <= end; };
    ChannelUpdateRec channel;
    channel.Initialize();
    if (inside(8)) channel.nChannelID = in.Int64();
    if (inside(8)) channel.nLastMsgId = in.Int64();
    if (inside(8)) channel.dtLastInfoChange = in.DateTime();
    if (inside(8)) channel.dtLastValidMessage = in.DateTime();
    if (inside(1)) channel.cusUserState = ReadUserState(in);
    if (inside(10)) {
      channel.nLastReadMsgID = in.Int64();
      // Both bytes are read whatever their value, which keeps the position right. A state above 1
      // or a type above 3 is ignored and leaves the unknown value set by Initialize.
      if (const std::uint8_t state = in.Byte(); state <= 1)
        channel.cnsNotificationState = TChannelNotificationState{state};
      if (const std::uint8_t type = in.Byte(); type <= 3) channel.cutUserType = TChannelUserType{type};
    }
    // Skips whatever a longer record holds beyond the known fields. The maximum prevents a step
    // back: a length of 0 gives end = start, and seeking there would read the same length again.
    in.Seek(std::max(end, in.Position()));
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelList: {}", channel.ToString());
    m_lstUserChannels->push_back(std::move(channel));
  }
  if (!bLast) return;
  auto channels = std::move(*m_lstUserChannels);
  // Moving the vector out leaves the optional engaged, so it is reset to make the next list start
  // afresh.
  m_lstUserChannels.reset();
  auto* daemon = g_ChatDaemon.load();
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelList: ChannelCount={} UserID={} Manager={}", channels.size(),
                nUserID, BoolToStr(daemon != nullptr));
  if (daemon) daemon->ChannelList(std::move(channels), nUserID);
}

// This form has neither a count nor record lengths: ids are read while 8 bytes remain, and a
// shorter remainder is ignored. Everything but the id stays unknown. It collects into the same
// m_lstUserChannels as ProcessChannelList.
void TTradingRoomProtocolDecoder::ProcessChannelListDeprecated(TFrameReader& in) {
  const bool bLast = in.Boolean();
  const std::int64_t nUserID = in.Int64();
  if (!m_lstUserChannels) m_lstUserChannels.emplace();
  while (in.Has(sizeof(std::int64_t))) {
    ChannelUpdateRec channel;
    channel.Initialize();
    channel.nChannelID = in.Int64();
    m_lstUserChannels->push_back(std::move(channel));
  }
  if (!bLast) return;
  auto channels = std::move(*m_lstUserChannels);
  m_lstUserChannels.reset();
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelListDeprecated: ChannelCount: {} | {}", channels.size(),
                nUserID);
  if (auto* daemon = g_ChatDaemon.load()) daemon->ChannelList(std::move(channels), nUserID);
}

void TTradingRoomProtocolDecoder::ProcessPinnedList(TFrameReader& in) {
  const bool bLast = in.Boolean();
  const std::int64_t nUserID = in.Int64();
  const std::uint8_t count = in.Byte();
  if (!m_lstPinnedList) m_lstPinnedList.emplace();
  for (std::uint8_t i = 0; i < count; ++i) {
    // Each entry takes 10 bytes, a word and an 8-byte id. The word isn't used but must be read, or
    // the ids would be taken from the wrong place.
    in.Word();
    m_lstPinnedList->push_back(in.Int64());
  }
  if (!bLast) return;
  // The frame carries no request id, so -1 is set. The count of one frame is a byte, but the
  // joined list can exceed 255 when several frames make it up.
  PinnedChannelsListRec list{.nRequestID = -1, .nUserID = nUserID, .lstChannels = std::move(*m_lstPinnedList)};
  m_lstPinnedList.reset();
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessPinnedList: PinnedCount: {} | {}", list.lstChannels.size(),
                nUserID);
  if (auto* daemon = g_ChatDaemon.load()) daemon->PinnedList(std::move(list));
}

}  // namespace velmar
