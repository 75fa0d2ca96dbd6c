/*
 * Sends the requests of the notification centre and passes the server's answers to the history
 * manager and the listener. Channel requests and message actions wait in a pending list and are
 * matched by request id, while history and checksum requests have queues of their own.
 * ProcessMessage picks a handler by the kind of frame. Channel lists, checksums and histories may
 * span several packets, so they gather in members until the last packet, which hands them over;
 * for checksums and histories it also starts the next request. A disconnect keeps the pending
 * messages as unsent but drops the gathered parts and both queues.
 */
#include "info/notification_center_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ranges>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/file_utils.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "hub/info/info_frames.h"
#include "info/notification_message_history.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/notifications.h"
#include "net/custom_client_processor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TChannelRequestType;

// Byte 4 of a frame of the server.
enum TNotificationMessage : std::uint8_t {
  nmRequestResult = 1,
  nmChannelList = 6,
  nmChannelCreateResult = 7,
  nmChannelBasicInfo = 8,
  nmChannelNewMessage = 11,
  nmChannelMessageChecksum = 12,
  nmChannelMessageHistory = 13,
  nmChannelFileDownload = 15,
};

// Byte 6 of a request.
enum TNotificationRequest : std::uint8_t {
  nrChannelRequest = 1,
  nrMessageAction = 3,
  nrChecksumRequest = 4,
  nrHistoryRequest = 5,
};

// Each builder writes into a local buffer of this size and copies out the written part. Only the
// text of a message action varies in length, so it is the one field that has to be cut to fit.
constexpr std::size_t c_nRequestBuffer = 3072;
// Where the text of a message action begins, and the byte below which it must end.
constexpr std::size_t c_nActionTextStart = 35;
// A text may take 3063 - 35 = 3028 bytes. That leaves 9 bytes of the 3072 for what follows it: the
// 8 bytes of nValue1 and the end of the frame.
constexpr std::size_t c_nActionTextLimit = 3063;
// In nanoseconds: half a second.
constexpr std::int64_t c_nSlowMessageTime = 500'000'000;
// Checksum requests have no entry in the pending list. RequestDone ignores negative ids, so an
// answer that carries this one back removes nothing there.
constexpr std::int64_t c_nChecksumRequestID = -1;
// Lists and histories carry the broker behind their entries. These two bytes are set aside when
// entries are counted, so that the broker is not taken for part of one.
constexpr std::size_t c_nBrokerSize = sizeof(std::uint16_t);

INotificationCenterNotifiable* Listener() { return g_NotificationCenterListener.load(); }

// The start of a request: broker, kind, the constant 1 and the request id.
void BeginRequest(TByteWriter& out, std::uint16_t broker, TNotificationRequest kind, std::int64_t nRequestID) {
  BeginInfoFrame(out, TInfoRequest::NotificationCenter);
  out.Word(broker);
  out.Byte(kind);
  out.Byte(1);
  out.Int64(nRequestID);
}

// The longest head of a UTF-8 text that fits in `limit` bytes without cutting a character.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the byte that starts
  // it. With a limit of 5, "abcdé" has 6 bytes and byte 5 continues the last letter; the cut moves
  // to 4 and leaves "abcd". Reading text[limit] is valid because the text is longer than the limit
  // here.
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The frames of the requests, each built whole in a buffer of the size of the server's.

TBytes BuildChannelRequestPacket(const NotificationChannelRequestRec& request, std::int64_t nRequestID) {
  // The buffer is not initialised; only the part that Written() reports is copied into the result.
  std::array<std::uint8_t, c_nRequestBuffer> buffer;
  TByteWriter out(buffer);
  BeginRequest(out, request.nBrokerID, nrChannelRequest, nRequestID);
  out.Int64(request.nChannelID);
  out.Write(request.ReqType);
  out.Int64(request.nID);
  out.Int64(request.nValue1);
  EndInfoFrame(out);
  return TBytes(out.Written().begin(), out.Written().end());
}

// A long text is cut before the first character that would reach byte 3063.
TBytes BuildMessageActionPacket(const NotificationMessageActionToSendRec& action, std::int64_t nRequestID) {
  std::array<std::uint8_t, c_nRequestBuffer> buffer;
  TByteWriter out(buffer);
  BeginRequest(out, action.nBrokerID, nrMessageAction, nRequestID);
  out.Int64(action.nChannelID);
  out.Int64(action.nMsgID);
  out.Write(action.Action);
  // The cut comes before the length is written, so the length word counts the bytes that really
  // follow. At 3028 at most, it fits in 16 bits.
  const auto text = CutAtCharacter(action.strText, c_nActionTextLimit - c_nActionTextStart);
  out.Word(static_cast<std::uint16_t>(text.size()));
  out.Bytes(AsBytes(text));
  out.Int64(action.nValue1);
  EndInfoFrame(out);
  return TBytes(out.Written().begin(), out.Written().end());
}

TBytes BuildChecksumRequestPacket(const NotificationMessageChecksumRequest& request, std::int64_t nRequestID) {
  std::array<std::uint8_t, c_nRequestBuffer> buffer;
  TByteWriter out(buffer);
  BeginRequest(out, request.nBrokerID, nrChecksumRequest, nRequestID);
  out.Int64(request.nChannelID);
  out.DateTime(request.dtStart);
  EndInfoFrame(out);
  return TBytes(out.Written().begin(), out.Written().end());
}

// Takes no id of its own, unlike the other builders: SendChannelMessageHistoryRequest has already
// put it in the record, where the answer is later compared with it.
TBytes BuildHistoryRequestPacket(const NotificationMessageHistoryRequest& request) {
  std::array<std::uint8_t, c_nRequestBuffer> buffer;
  TByteWriter out(buffer);
  BeginRequest(out, request.nBrokerID, nrHistoryRequest, request.nRequestID);
  out.Int64(request.nChannelID);
  out.DateTime(request.dtStart);
  out.DateTime(request.dtEnd);
  out.Int32(request.nDesiredCount);
  EndInfoFrame(out);
  return TBytes(out.Written().begin(), out.Written().end());
}

}  // namespace

// Reads a 16-bit length and then that many bytes of UTF-8. A length beyond the end of the frame
// does not throw: it is logged, the text comes back empty and the flag stays set for
// ReportInvalidLength, which the handlers call at their end.
std::string TNotificationCenterProtocolDecoder::TFrameReader::Text16(std::string_view errorLine) {
  const std::uint16_t count = Word();
  if (!Has(count)) {
    AppendLogError("{}{}", errorLine, count);
    bInvalidLength = true;
    return {};
  }
  return Chars(count, TTextEncoding::Utf8);
}

std::string TNotificationCenterProtocolDecoder::PendingSendMsg::TypeName() const {
  switch (MsgType) {
    case TPendingSendMsgType::pmtChannelRequest: return "pmtChannelRequest";
    case TPendingSendMsgType::pmtChannelMessageAction: return "pmtChannelMessageAction";
    case TPendingSendMsgType::pmtUnknown: break;
  }
  return "pmtUnknown";
}

// Both the stored record and MsgType must agree on the kind; otherwise the text begins with
// "[Unknown]".
std::string TNotificationCenterProtocolDecoder::PendingSendMsg::ToString() const {
  std::string text = "[Unknown]";
  if (const auto* request = std::get_if<NotificationChannelRequestRec>(&pData);
      request && MsgType == TPendingSendMsgType::pmtChannelRequest) {
    text = "[ChannelRequest] | " + request->ToString();
  } else if (const auto* action = std::get_if<NotificationMessageActionToSendRec>(&pData);
             action && MsgType == TPendingSendMsgType::pmtChannelMessageAction) {
    text = "[MessageAction] | " + action->ToString();
  }
  return fmt::format("{} | RequestID={} Sent={} Remove={}", text, nRequestID, BoolToStr(bSent), BoolToStr(bRemove));
}

// Returns the record when the request downloads a file, else null. That decides which requests
// share the single transfer slot in CanSendFileRequest. The pointer leads into this entry and ends
// with it.
const NotificationChannelRequestRec* TNotificationCenterProtocolDecoder::PendingSendMsg::FileRequest() const {
  const auto* request = std::get_if<NotificationChannelRequestRec>(&pData);
  if (!request) return nullptr;
  const auto type = request->ReqType;
  const bool download = type == crtPhotoDownload || type == crtFileDownload || type == crtFileThumbnailDownload ||
                        type == crtSmallPhotoDownload;
  return download ? request : nullptr;
}

TNotificationCenterProtocolDecoder::TNotificationCenterProtocolDecoder(TCustomClientProcessor& parent)
    : m_Parent(parent), m_HistoryManager(std::make_unique<TNotificationHistoryManager>(*this)) {
  Guarded("TNotificationCenterProtocolDecoder.Create", [&] {
    // Downloads left over in the temporary folder are removed each time a decoder is made. The
    // guard keeps a folder error from leaving the constructor as an exception.
    m_strTempFileDir = GetUserDirPath() + "database/notify/temp/";
    ForceDirectories(m_strTempFileDir);
    DeleteFilesInFolder(m_strTempFileDir);
  });
}

TNotificationCenterProtocolDecoder::~TNotificationCenterProtocolDecoder() { ResetNotificationCenter(true); }

bool TNotificationCenterProtocolDecoder::IsConnected() const { return m_Parent.IsSocketConnected(); }

void TNotificationCenterProtocolDecoder::Connect() {
  // A history request already in flight is left to finish; its last packet starts the next one.
  // Sending here as well would overwrite the current request, and the answer to the first would no
  // longer match.
  if (!m_pCurrentHistoryRequest) SendChannelMessageHistoryRequest();
}

// Pending messages survive the disconnect and are only marked as not sent; the destructor drops
// them too.
void TNotificationCenterProtocolDecoder::Disconnect() { ResetNotificationCenter(false); }

// The list owns the entry. It is held through a unique_ptr, so adding other entries does not move
// it, but RequestDone destroys it.
TNotificationCenterProtocolDecoder::PendingSendMsg* TNotificationCenterProtocolDecoder::FindPending(
    std::int64_t nRequestID) const {
  const auto found = std::ranges::find(m_lstPendingMessages, nRequestID, &PendingSendMsg::nRequestID);
  return found == m_lstPendingMessages.end() ? nullptr : found->get();
}

void TNotificationCenterProtocolDecoder::ChannelRequest(NotificationChannelRequestRec request) {
  auto pending = std::make_unique<PendingSendMsg>(PendingSendMsg{
      .nRequestID = GetNextUniqueID(), .MsgType = TPendingSendMsgType::pmtChannelRequest, .pData = request});
  // The id is copied out because the entry is moved into the list before it is sent.
  const std::int64_t id = pending->nRequestID;
  // A thumbnail goes before the other file requests that wait.
  const auto at =
      request.ReqType == crtFileThumbnailDownload ? m_lstPendingMessages.begin() : m_lstPendingMessages.end();
  m_lstPendingMessages.insert(at, std::move(pending));
  SendChannelRequest(id, false);
}

// Sends one pending channel request, or leaves it in the list as unsent when there is no
// connection or another file transfer is out. A first send passes bAgain as false and keeps the
// caller's nValue1; a continuation replaces it with the number of bytes already held.
void TNotificationCenterProtocolDecoder::SendChannelRequest(std::int64_t nRequestID, bool bAgain) {
  auto* pending = FindPending(nRequestID);
  if (!pending) return;
  if (!IsConnected() || !CanSendFileRequest(*pending)) {
    AppendLogNotify("TNotificationCenterProtocolDecoder.ChannelRequest: Delayed {}", pending->ToString());
    return;
  }
  auto& request = std::get<NotificationChannelRequestRec>(pending->pData);
  if (pending->FileRequest() && bAgain) {
    // Sent before: the server goes on from what we hold of this file, or starts over.
    if (m_nFileRequestID != nRequestID) pending->nFileSize = 0;
    // With 6000 bytes of this file in the stream, the server is asked to go on from byte 6000. If
    // the stream belongs to another request, the count was just set to 0 and the file starts over.
    request.nValue1 = pending->nFileSize;
  }
  // The flag follows the result of the send. A file request that did not go out therefore does not
  // occupy the transfer slot and stays a candidate for SendNextFileRequest.
  pending->bSent = m_Parent.SendMessageToServer(BuildChannelRequestPacket(request, nRequestID));
  AppendLogNotify("TNotificationCenterProtocolDecoder.ChannelRequest: {}", pending->ToString());
}

void TNotificationCenterProtocolDecoder::ChannelMessageAction(NotificationMessageActionToSendRec action) {
  if (action.Action == TNotificationMessageAction::nmaMsgRead) {
    // The local history is marked before anything is sent, so the message counts as read there
    // even without a connection.
    m_HistoryManager->MarkAsRead({action.nBrokerID, action.nChannelID}, action.nMsgID);
  }
  auto& pending = *m_lstPendingMessages.emplace_back(
      std::make_unique<PendingSendMsg>(PendingSendMsg{.nRequestID = GetNextUniqueID(),
                                                      .MsgType = TPendingSendMsgType::pmtChannelMessageAction,
                                                      .pData = std::move(action)}));
  // Without a connection the action stays in the pending list with bSent false.
  if (!IsConnected()) return;
  pending.bSent = m_Parent.SendMessageToServer(
      BuildMessageActionPacket(std::get<NotificationMessageActionToSendRec>(pending.pData), pending.nRequestID));
  AppendLogNotify("TNotificationCenterProtocolDecoder.ChannelMessageAction: {}", pending.ToString());
}

void TNotificationCenterProtocolDecoder::ChannelMessageHistory(NotificationMessageHistoryRequest request) {
  // A request is sent at once only when it is alone in the queue and none is in flight. Otherwise
  // it waits until the current history ends or, without a connection, until Connect.
  m_lstMsgHistoryRequests.push_back(request);
  if (m_lstMsgHistoryRequests.size() == 1 && !m_pCurrentHistoryRequest) SendChannelMessageHistoryRequest();
}

void TNotificationCenterProtocolDecoder::SendChannelMessageHistoryRequest() {
  if (!IsConnected() || m_lstMsgHistoryRequests.empty()) return;
  // The queue gives up the request when it is sent, and the copy in m_pCurrentHistoryRequest
  // stands for it until its last packet. The new id goes into that copy before the frame is built,
  // because ProcessChannelMessageHistory accepts records only under the same id.
  auto& request = m_pCurrentHistoryRequest.emplace(m_lstMsgHistoryRequests.front());
  m_lstMsgHistoryRequests.pop_front();
  request.nRequestID = GetNextUniqueID();
  m_Parent.SendMessageToServer(BuildHistoryRequestPacket(request));
  AppendLogNotify("TNotificationCenterProtocolDecoder.SendChannelMessageHistoryRequest: {}", request.ToString());
}

void TNotificationCenterProtocolDecoder::ChannelMessageChecksum(NotificationMessageChecksumRequest request) {
  m_lstMsgChecksumRequests.push_back(request);
  // Unlike a history request, a checksum request stays at the front of its queue while it is in
  // flight. A size of 1 therefore means that nothing else is out; a second request waits until the
  // answer to the first removes it.
  if (m_lstMsgChecksumRequests.size() == 1) SendChannelMessageChecksumRequest();
}

void TNotificationCenterProtocolDecoder::SendChannelMessageChecksumRequest() {
  if (m_lstMsgChecksumRequests.empty()) return;
  const auto& request = m_lstMsgChecksumRequests.front();
  m_Parent.SendMessageToServer(BuildChecksumRequestPacket(request, c_nChecksumRequestID));
  AppendLogNotify("TNotificationCenterProtocolDecoder.SendChannelMessageChecksumRequest: Channel: {} | dtStart: {}",
                  request.nChannelID, DateTimeToLogStr(request.dtStart));
}

void TNotificationCenterProtocolDecoder::RequestDone(std::int64_t nRequestID) {
  // Negative ids belong to no pending entry, such as the -1 of checksum requests, so they are
  // passed over without a log line.
  if (nRequestID < 0) return;
  const auto found = std::ranges::find(m_lstPendingMessages, nRequestID, &PendingSendMsg::nRequestID);
  if (found == m_lstPendingMessages.end()) {
    AppendLogNotify("TNotificationCenterProtocolDecoder.RequestDone: {}", nRequestID);
    return;
  }
  AppendLogNotify("TNotificationCenterProtocolDecoder.RequestDone: {}", (*found)->ToString());
  // This destroys the entry, so pointers that FindPending gave for this id are invalid afterwards.
  m_lstPendingMessages.erase(found);
}

void TNotificationCenterProtocolDecoder::ResetNotificationCenter(bool a_bClearPendingMessages) {
  if (a_bClearPendingMessages) m_lstPendingMessages.clear();
  // Lists and checksums gathered from only some of their packets are worthless after a reset: the
  // rest would not arrive, and a new answer would be appended to the old part.
  m_lstUserChannels.reset();
  m_lstChannelMessageChecksum.reset();
  for (auto& pending : m_lstPendingMessages | std::views::reverse) {
    pending->nFilePos = 0;
    auto* request = std::get_if<NotificationChannelRequestRec>(&pending->pData);
    if (request && request->ReqType == crtFileDownload) {
      // An attachment download begins again at byte 0. Its count and its bytes in the stream must
      // go together, or the next chunk would be appended to data that the count no longer covers.
      request->nValue1 = 0;
      if (m_nFileRequestID == pending->nRequestID) {
        m_Stream.clear();
        m_nFileRequestID = -1;
      }
      pending->nFileSize = 0;
    }
    // This frees the transfer slot, since CanSendFileRequest counts only requests marked as sent.
    pending->bSent = false;
  }
  // Requests that wait and the one in flight are both dropped, so history and checksums have to be
  // asked for anew after a reset.
  m_lstMsgHistoryRequests.clear();
  m_lstMsgChecksumRequests.clear();
  m_lstNotificationHistory.reset();
  m_pCurrentHistoryRequest.reset();
  AppendLogNotify("TNotificationCenterProtocolDecoder.Reset: ClearPending {}", BoolToStr(a_bClearPendingMessages));
}

void TNotificationCenterProtocolDecoder::ReportInvalidLength(const TFrameReader& in, std::string_view operation) const {
  // The flag is raised by Text16 and gathers over the whole frame, so several bad lengths in one
  // frame give a single report.
  if (!in.bInvalidLength) return;
  TExceptionObject::SilentException(
      this, fmt::format("TNotificationCenterProtocolDecoder.{} : InvalidLength", operation), TExceptionType::etInfo);
}

void TNotificationCenterProtocolDecoder::ProcessMessage(TByteSpan frame) {
  const TStopwatch watch;
  // A frame too short to hold byte 4 counts as kind 0, which has no handler and is ignored.
  const std::uint8_t subType = frame.size() > 4 ? frame[4] : 0;
  try {
    TFrameReader in(frame);
    switch (subType) {
      case nmRequestResult: ProcessRequestResult(in); break;
      case nmChannelList: ProcessChannelList(in); break;
      case nmChannelCreateResult: ProcessChannelCreateResult(in); break;
      case nmChannelBasicInfo: ProcessChannelBasicInfo(in); break;
      case nmChannelNewMessage: ProcessChannelNewMessage(in); break;
      case nmChannelMessageChecksum: ProcessChannelMessageChecksum(in); break;
      case nmChannelMessageHistory: ProcessChannelMessageHistory(in); break;
      case nmChannelFileDownload: ProcessChannelFileDownload(in); break;
      default: break;
    }
  } catch (...) {
    // An exception ends only the frame that raised it. What the handler did before the error
    // stays, so handlers read the fields they depend on before they change shared state.
    const std::string message = CurrentExceptionMessage();
    AppendLogConnection(fmt::format("TNotificationCenterProtocolDecoder.ProcessMessage : {} : ERROR={} : {}", subType,
                                    CurrentExceptionClassName(), message),
                        BrivantoServiceType::nstInfo);
    TExceptionObject::SilentException(this, "TNotificationCenterProtocolDecoder.ProcessMessage: Exception=" + message);
  }
  // Measured after the catch, so a frame that failed is timed as well.
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    AppendLogPerformance(fmt::format("TNotificationCenterProtocolDecoder.ProcessMessage({}): ", subType),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

// The result of a request by its id: logs the server's text, drops an invalid channel, counts a
// failure and ends the pending request. Removing the entry comes last because the steps before it
// still read it.
void TNotificationCenterProtocolDecoder::ProcessRequestResult(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  const auto result = in.Read<TChatRequestResult>();
  const std::string text = in.Text16("TNotificationCenterProtocolDecoder.ProcessRequestResult : nLength=");
  const auto* pending = FindPending(nRequestID);
  const std::string pendingText = pending ? pending->ToString() : std::string();
  if (!text.empty()) {
    AppendLogError("NotificationCenterError : {} : {}", text, pending ? pendingText : "Mensagem não encontrada");
    // The popup appears only in developer mode and needs a main window to receive it.
    if (IsDeveloperDebugMode() && MainWindowHandle != NoWindow) {
      SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                      GenericPopUp{.strTitle = "(DEV) Notification RequestResult",
                                   .strMessage = pending ? text + " : " + pendingText : text,
                                   .ntNotification = TNotificationType::ntInfo});
    }
  }
  NotificationChannelIdentifier channel;
  if (const auto* request = pending ? std::get_if<NotificationChannelRequestRec>(&pending->pData) : nullptr;
      request && pending->MsgType == TPendingSendMsgType::pmtChannelRequest) {
    channel = {request->nBrokerID, request->nChannelID};
  }
  // A history request is not in the pending list, so its channel comes from the request in flight.
  if (m_pCurrentHistoryRequest && m_pCurrentHistoryRequest->nRequestID == nRequestID) {
    channel = {m_pCurrentHistoryRequest->nBrokerID, m_pCurrentHistoryRequest->nChannelID};
  }
  if (result == TChatRequestResult::InvalidChannel && channel.nChannelID >= 0) DropInvalidChannel(channel, nRequestID);
  AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessRequestResult: {} | {} | {}",
                  pending ? pendingText : std::to_string(nRequestID), ChatRequestResultToString(result), text);
  // Every result other than Success is counted, also when no pending entry matches; the type name
  // is then empty.
  if (result != TChatRequestResult::Success) {
    SendStatistic(TVelmarStatisticType::stNotificationRequestFail, ChatRequestResultToString(result),
                  pending ? pending->TypeName() : std::string(), text);
  }
  RequestDone(nRequestID);
  ReportInvalidLength(in, "ProcessRequestResult");
}

// The history in flight goes only when the result names its request or its channel: a result for another channel
// must not end it, or its last packet would end the next request.
void TNotificationCenterProtocolDecoder::DropInvalidChannel(const NotificationChannelIdentifier& channel,
                                                            std::int64_t nRequestID) {
  const bool namesHistory =
      m_pCurrentHistoryRequest && (m_pCurrentHistoryRequest->nRequestID == nRequestID ||
                                   NotificationChannelIdentifier{m_pCurrentHistoryRequest->nBrokerID,
                                                                 m_pCurrentHistoryRequest->nChannelID} == channel);
  // The partly gathered history goes before the manager and the listener are told. The request
  // itself stays set during those calls, so a history asked for from within them joins the queue,
  // and the send at the end takes the next in order.
  if (namesHistory) m_lstNotificationHistory.reset();
  m_HistoryManager->InvalidChannel(channel);
  if (auto* listener = Listener()) listener->OnInvalidChannel(channel);
  if (!namesHistory) return;
  m_pCurrentHistoryRequest.reset();
  SendChannelMessageHistoryRequest();
}

void TNotificationCenterProtocolDecoder::ProcessChannelList(TFrameReader& in) {
  const bool bLastPacket = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  // The arguments give the size of one id, 8 bytes, and the two bytes of the broker that must
  // remain behind the list.
  const std::size_t count = in.EntriesInFrame(in.Word(), sizeof(std::int64_t), c_nBrokerSize);
  // Created even for a packet without ids, so that a last packet with a count of 0 still reports
  // an empty list.
  if (!m_lstUserChannels) m_lstUserChannels.emplace();
  for (std::size_t i = 0; i < count; ++i) m_lstUserChannels->push_back(in.Int64());
  const std::uint16_t broker = in.ReadOr<std::uint16_t>(0);
  if (!bLastPacket) return;
  // The ids are taken out and the member is reset before the listener is called, so the next list
  // starts from nothing. The broker reported is the one read from the last packet.
  auto channels = std::move(*m_lstUserChannels);
  m_lstUserChannels.reset();
  AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelList: Broker: {} ChannelCount: {} | {}", broker,
                  channels.size(), nRequestID);
  if (auto* listener = Listener()) listener->OnChannelList(broker, std::move(channels), nRequestID);
}

void TNotificationCenterProtocolDecoder::ProcessChannelCreateResult(TFrameReader& in) {
  ChannelCreateResultRec result;
  result.nChannelID = in.Int64();
  result.nRequestID = in.Int64();
  result.bResult = in.Boolean();
  result.strMessage = in.Text16("TNotificationCenterProtocolDecoder.ProcessChannelCreateResult : nLength=");
  // No channel-creation request goes out from here, so none carries a placeholder id.
  result.nPendingChannelID = -1;
  // The listener hears the result before the pending entry is logged and removed.
  if (auto* listener = Listener()) listener->OnChannelCreateResult(result);
  if (const auto* pending = FindPending(result.nRequestID)) {
    AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelCreateResult: {}", pending->ToString());
  } else {
    AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelCreateResult: Channel: {} | Request: {}",
                    result.nChannelID, result.nRequestID);
  }
  RequestDone(result.nRequestID);
  ReportInvalidLength(in, "ProcessChannelCreateResult");
}

void TNotificationCenterProtocolDecoder::ProcessChannelBasicInfo(TFrameReader& in) {
  NotificationChannelBasicInfoRec info;
  // The reads follow the order of the fields in the frame, which differs from the order in the
  // record, so they must not be rearranged. Fields of the record that are not read here keep their
  // defaults.
  info.nChannelID = in.Int64();
  const std::int64_t nRequestID = in.Int64();
  info.strName = in.Text16("TNotificationCenterProtocolDecoder.ProcessChannelBasicInfo : nLength=");
  info.ChannelType = in.Byte();
  info.nPhotoChecksum = in.UInt32();
  info.nDirectUserID = in.Int64();
  info.nThumbnailChecksum = in.UInt32();
  info.nBrokerID = in.Word();
  if (auto* listener = Listener()) listener->OnChannelBasicInfo(info);
  AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelBasicInfo: Broker={} Channel={} | Request: {}",
                  info.nBrokerID, info.nChannelID, nRequestID);
  RequestDone(nRequestID);
  ReportInvalidLength(in, "ProcessChannelBasicInfo");
}

void TNotificationCenterProtocolDecoder::ReadLink(TFrameReader& in, NotificationMessageRec& message,
                                                  std::string_view lengthLine, std::string_view operation) {
  // The address and its title stand or fall together: if reading either throws, both are cleared
  // and the rest of the message is kept.
  Guarded(
      [&] {
        message.strLink = in.Text16(lengthLine);
        message.strLinkTitle = in.Text16(lengthLine);
      },
      [&](const std::string& error) {
        message.strLink.clear();
        message.strLinkTitle.clear();
        AppendLogError("TNotificationCenterProtocolDecoder.{} : InvalidLink Error={}", operation, error);
      });
}

void TNotificationCenterProtocolDecoder::ProcessChannelNewMessage(TFrameReader& in) {
  constexpr std::string_view errorLine = "TNotificationCenterProtocolDecoder.ProcessChannelNewMessage : nLength=";
  NotificationChannelIdentifier channel;
  channel.nChannelID = in.Int64();
  NotificationMessageRec message;
  message.nMsgID = in.Int64();
  message.nAuthorID = in.Int64();
  message.nRequestID = in.Int64();
  message.dtDate = in.DateTime();
  message.MsgType = in.Read<TNotificationMessageType>();
  message.strTitle = in.Text16(errorLine);
  message.strText = in.Text16(errorLine);
  message.dtSent = in.DateTime();
  message.dtRead = in.DateTime();
  message.strFileName = in.Text16(errorLine);
  message.nFileSize = in.Int64();
  ReadLink(in, message, errorLine, "ProcessChannelNewMessage");
  // The broker is the last field, so the channel is complete only after the whole message has been
  // read; a frame without it gives broker 0.
  channel.nBrokerID = in.ReadOr<std::uint16_t>(0);
  message.bIsRead = message.dtRead != 0;
  AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelNewMessage: {} | Msg: {} | MsgType: {}",
                  ChannelIdentifierText(channel), message.ToString(), NotificationMessageTypeToStr(message.MsgType));
  // A message that answers one of our requests carries its id and ends it; a negative id means
  // there is nothing to end.
  if (message.nRequestID >= 0) RequestDone(message.nRequestID);
  m_HistoryManager->MessageReceived(channel, std::move(message));
  ReportInvalidLength(in, "ProcessChannelNewMessage");
}

void TNotificationCenterProtocolDecoder::ProcessChannelMessageChecksum(TFrameReader& in) {
  NotificationChannelIdentifier channel;
  channel.nChannelID = in.Int64();
  const bool bLastPacket = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  // A day takes 8 bytes for its date and 4 for its checksum, 12 in all.
  constexpr std::size_t c_nEntrySize = sizeof(double) + sizeof(std::uint32_t);
  const std::size_t count = in.EntriesInFrame(in.Word(), c_nEntrySize, c_nBrokerSize);
  std::vector<NotificationMessageChecksumRec> entries(count);
  for (auto& entry : entries) {
    entry.dtDate = in.DateTime();
    entry.nChecksum = in.UInt32();
  }
  channel.nBrokerID = in.ReadOr<std::uint16_t>(0);
  if (!m_lstChannelMessageChecksum) m_lstChannelMessageChecksum.emplace();
  // The broker stands behind the entries, so the channel can be filled in only in this second
  // pass.
  for (auto& entry : entries) {
    entry.nBrokerID = channel.nBrokerID;
    entry.nChannelID = channel.nChannelID;
    m_lstChannelMessageChecksum->push_back(entry);
  }
  if (!bLastPacket) return;
  auto received = std::move(*m_lstChannelMessageChecksum);
  m_lstChannelMessageChecksum.reset();
  AppendLogNotify(
      "TNotificationCenterProtocolDecoder.ProcessChannelMessageChecksum: {} | ChecksumCount: {} | Request: {}",
      ChannelIdentifierText(channel), received.size(), nRequestID);
  // The comparison runs while the answered request is still at the front. A checksum asked for
  // from within it then finds the queue occupied and waits. If the front were removed first, that
  // new request would be sent at once and then again by the call below.
  m_HistoryManager->CompareChecksum(channel, std::move(received));
  if (!m_lstMsgChecksumRequests.empty()) m_lstMsgChecksumRequests.pop_front();
  SendChannelMessageChecksumRequest();
  RequestDone(nRequestID);
}

// Each record that lies wholly in the frame; a count that promises more ends the walk where the frame does.
void TNotificationCenterProtocolDecoder::ReadHistoryRecords(TFrameReader& in, std::int32_t count,
                                                            std::int64_t nRequestID,
                                                            const NotificationChannelIdentifier& channel) {
  constexpr std::string_view errorLine = "TNotificationCenterProtocolDecoder.ProcessChannelMessageHistory: nLength=";
  // Two bytes or fewer cannot begin a record: they are the broker that closes the frame.
  for (std::int32_t i = 0; i < count && in.Remaining() > c_nBrokerSize; ++i) {
    const std::size_t start = in.Position();
    NotificationMessageRec message;
    try {
      message.nMsgID = in.Int64();
      message.nAuthorID = in.Int64();
      message.dtDate = in.DateTime();
      message.MsgType = in.Read<TNotificationMessageType>();
      message.dtSent = in.DateTime();
      message.dtRead = in.DateTime();
      message.strTitle = in.Text16(errorLine);
      message.strText = in.Text16(errorLine);
      message.strFileName = in.Text16(errorLine);
      message.nFileSize = in.Int64();
    } catch (const EReadError&) {
      // A record cut short is dropped and the reader goes back to where it began. The records
      // before it are already in the history and stay there.
      in.Seek(start);
      return;
    }
    // Outside the try on purpose of the rule above: a damaged link costs the message its link,
    // while a damaged record ends the walk.
    ReadLink(in, message, errorLine, "ProcessChannelMessageHistory");
    message.nRequestID = nRequestID;
    message.bIsRead = message.dtRead != 0;
    // Histories are ordered by message id, and -1 stands for no message elsewhere, so a negative
    // id is logged and left out; the records after it are still read.
    if (message.nMsgID < 0) {
      AppendLogError("TNotificationCenterProtocolDecoder.ProcessChannelMessageHistory: ID < 0 {} {} {}", message.nMsgID,
                     message.strText, ChannelIdentifierText(channel));
      continue;
    }
    // Appended at the end, which keeps the order in which the server sent the records across all
    // packets.
    m_lstNotificationHistory->Insert(m_lstNotificationHistory->Count(), std::move(message));
  }
}

void TNotificationCenterProtocolDecoder::ProcessChannelMessageHistory(TFrameReader& in) {
  NotificationChannelIdentifier frameChannel;
  frameChannel.nChannelID = in.Int64();
  const bool bLastPacket = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  const std::uint16_t count = in.Word();
  // Read before the request is reset further down, because the last packet still needs it to
  // choose between replacing and joining the local history.
  const bool bChecksum = m_pCurrentHistoryRequest && m_pCurrentHistoryRequest->bChecksumRequest;
  const std::string_view kind = bChecksum ? "Checksum History" : "Normal History";
  // Records are taken only when the id is that of the request in flight. Their channel comes from
  // the request, since the frame gives its broker only at the end.
  if (m_pCurrentHistoryRequest && m_pCurrentHistoryRequest->nRequestID == nRequestID) {
    const NotificationChannelIdentifier channel{m_pCurrentHistoryRequest->nBrokerID,
                                                m_pCurrentHistoryRequest->nChannelID};
    // The first packet creates the history and later packets add to it, so an answer without
    // records still hands over an empty one.
    if (!m_lstNotificationHistory) {
      AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelMessageHistory: First Packet | {} | {}", kind,
                      ChannelIdentifierText(channel));
      m_lstNotificationHistory = std::make_unique<TNotificationMessageHistory>(channel, false, true);
    }
    ReadHistoryRecords(in, count, nRequestID, channel);
  } else {
    // Another request's records: the broker still follows them.
    in.Seek(in.Size() >= c_nBrokerSize ? in.Size() - c_nBrokerSize : in.Size());
  }
  frameChannel.nBrokerID = in.ReadOr<std::uint16_t>(0);
  if (bLastPacket) {
    if (m_lstNotificationHistory) {
      AppendLogNotify(
          "TNotificationCenterProtocolDecoder.ProcessChannelMessageHistory: Last Packet | {} | {} | Messages: {}", kind,
          ChannelIdentifierText(m_lstNotificationHistory->Channel()), m_lstNotificationHistory->Count());
      auto history = std::move(m_lstNotificationHistory);
      // The request ends first, so that a file that cannot be written does not hold up the queue.
      m_pCurrentHistoryRequest.reset();
      bChecksum ? m_HistoryManager->ReplaceHistory(std::move(history))
                : m_HistoryManager->AddHistory(std::move(history));
    } else {
      AppendLogError("TNotificationCenterProtocolDecoder.ProcessChannelMessageHistory: Last Packet | No History | {}",
                     ChannelIdentifierText(frameChannel));
    }
    m_pCurrentHistoryRequest.reset();
    m_lstNotificationHistory.reset();
    RequestDone(nRequestID);
    // The request in flight has been cleared by now, so the next one in the queue can take its
    // place; with an empty queue nothing is sent.
    SendChannelMessageHistoryRequest();
  }
  ReportInvalidLength(in, "ProcessChannelMessageHistory");
}

}  // namespace velmar
