// Message histories and per-day checksums of channels: queued, one of each kind in flight, timed out, delivered whole.

#include <fmt/format.h>

#include <algorithm>

#include "chat/channel_message.h"
#include "chat/channel_message_history.h"
#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/log_text.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowFirstPacket = 200'000'000;
constexpr std::size_t c_nChecksumEntrySize = sizeof(double) + sizeof(std::uint32_t);

std::string ChecksumRequestText(const ChannelMessageChecksumRequest& request) {
  return fmt::format("Checksum Request | Channel: {} / {} / Request: {}", request.nChannelID,
                     DateTimeToLogStr(request.dtStart), request.nRequestID);
}

std::unique_ptr<TChannelMessageHistory> NewTemporaryHistory(std::int64_t nChannelID) {
  return std::make_unique<TChannelMessageHistory>(true, "0", false, -1, nChannelID);
}

}  // namespace

void TTradingRoomProtocolDecoder::ChannelMessageHistory(ChannelMessageHistoryRequest request) {
  auto& queued =
      *m_lstMsgHistoryRequests.emplace_back(std::make_unique<ChannelMessageHistoryRequest>(std::move(request)));
  AppendLogChat("TTradingRoomProtocolDecoder.ChannelMessageHistory: Added request {} | Total: {}", queued.ToString(),
                m_lstMsgHistoryRequests.size());
  if (m_lstMsgHistoryRequests.size() == 1) SendNextHistoryRequest();
}

void TTradingRoomProtocolDecoder::ChannelMessageChecksum(ChannelMessageChecksumRequest request) {
  AppendLogChat("TTradingRoomProtocolDecoder.ChannelMessageChecksum: Added {}", ChecksumRequestText(request));
  m_lstMsgChecksumRequests.push_back(request);
  if (m_lstMsgChecksumRequests.size() == 1) SendNextHistoryRequest();
}

void TTradingRoomProtocolDecoder::SendNextHistoryRequest() {
  if (m_pCurrentHistoryRequest) return;
  if (!m_lstMsgHistoryRequests.empty()) return SendChannelMessageHistoryRequest();
  SendChannelMessageChecksumRequest();
}

void TTradingRoomProtocolDecoder::SendChannelMessageHistoryRequest() {
  if (m_lstMsgHistoryRequests.empty()) return;
  m_pCurrentHistoryRequest = std::move(m_lstMsgHistoryRequests.front());
  m_lstMsgHistoryRequests.pop_front();
  auto& request = *m_pCurrentHistoryRequest;
  SendFrame("SendChannelMessageHistoryRequest", nullptr, [&](TByteWriter& out) {
    WriteRequestHead(out, 12);
    out.Int64(request.nRequestID);
    out.Int64(request.nChannelID);
    out.DateTime(request.dtStart);
    out.DateTime(request.dtEnd);
    out.Int32(request.nDesiredCount);
  });
  request.dtRequest = GetNanoTickCount();
  AppendLogChat("TTradingRoomProtocolDecoder.SendChannelMessageHistoryRequest: {}", request.ToString());
  if (m_tmrHistory) m_tmrHistory->SetEnabled(true);
}

void TTradingRoomProtocolDecoder::SendChannelMessageChecksumRequest() {
  if (m_lstMsgChecksumRequests.empty()) return;
  const auto& request = m_lstMsgChecksumRequests.front();
  if (m_tmrChecksum) m_tmrChecksum->SetEnabled(true);
  SendFrame("SendChannelMessageChecksumRequest", nullptr, [&](TByteWriter& out) {
    WriteRequestHead(out, 11);
    out.Int64(request.nRequestID);
    out.Int64(request.nChannelID);
    out.DateTime(request.dtStart);
  });
  AppendLogChat("TTradingRoomProtocolDecoder.SendChannelMessageChecksumRequest: {}", ChecksumRequestText(request));
}

void TTradingRoomProtocolDecoder::PostEmptyHistory(const ChannelMessageHistoryRequest& request) {
  const auto thread = ChatDaemonThread();
  if (thread == 0) return;
  auto copy = request.CopyWithoutHistory();
  copy.lstHistory = NewTemporaryHistory(request.nChannelID);
  SafePostThreadMessage(thread, WM_CHANNELMANAGER_CHANNEL_MESSAGE_HISTORY, std::move(copy));
}

void TTradingRoomProtocolDecoder::AddToTimeoutedList(std::unique_ptr<ChannelMessageHistoryRequest> request) {
  if (std::ranges::any_of(m_lstTimeoutedRequests,
                          [&](const auto& other) { return other->nRequestID == request->nRequestID; })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.AddToTimeoutedList: {}", request->ToString());
  m_lstTimeoutedRequests.push_back(std::move(request));
}

void TTradingRoomProtocolDecoder::TimerHistoryProc() {
  if (m_tmrHistory) m_tmrHistory->SetEnabled(false);
  if (auto request = std::move(m_pCurrentHistoryRequest)) {
    AppendLogChat("TTradingRoomProtocolDecoder.TimerHistoryProc: Timeout | {}", request->ToString());
    if (request->bChecksumRequest) {
      request->lstHistory.reset();
      if (const auto thread = ChatDaemonThread(); thread != 0) {
        SafePostThreadMessage(thread, WM_CHANNELMANAGER_CHANNEL_MESSAGE_HISTORY, std::move(*request));
      }
    } else {
      PostEmptyHistory(*request);
      AddToTimeoutedList(std::move(request));
    }
  }
  SendNextHistoryRequest();
}

void TTradingRoomProtocolDecoder::ProcessChannelMessageHistory(TFrameReader& in) {
  if (m_tmrHistory) m_tmrHistory->SetEnabled(false);
  const std::int64_t nChannelID = in.Int64();
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  if (!m_pCurrentHistoryRequest || m_pCurrentHistoryRequest->nRequestID != nRequestID) {
    const auto late = std::ranges::find_if(m_lstTimeoutedRequests,
                                           [&](const auto& request) { return request->nRequestID == nRequestID; });
    if (late != m_lstTimeoutedRequests.end()) {
      auto request = std::move(*late);
      m_lstTimeoutedRequests.erase(late);
      if (m_pCurrentHistoryRequest) AddToTimeoutedList(std::move(m_pCurrentHistoryRequest));
      AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageHistory: Receiving timeouted request | {}",
                    request->ToString());
      m_pCurrentHistoryRequest = std::move(request);
    }
  }
  auto* current = m_pCurrentHistoryRequest.get();
  if (current && current->nRequestID == nRequestID) {
    const std::string_view kind = current->bChecksumRequest ? "Checksum History" : "Normal History";
    if (!current->lstHistory) {
      current->dtRequest = GetNanoTickCount() - current->dtRequest;
      if (current->dtRequest > c_nSlowFirstPacket) {
        AppendLogDownload("TTradingRoomProtocolDecoder.ProcessChannelMessageHistory : ", current->dtRequest);
      }
      AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelMessageHistory: First Packet | {} | Channel: {}", kind,
                    current->nChannelID);
      current->lstHistory = NewTemporaryHistory(current->nChannelID);
    }
    while (in.BeforeEnd()) {
      in.Word();
      auto message = std::make_unique<TChannelMessage>();
      ReadMessageBlock(in, *message, true);
      if (message->nMsgID() < 0) {
        AppendLogError("TTradingRoomProtocolDecoder.ProcessChannelMessageHistory: ID < 0 {} {} Channel:{}",
                       message->nMsgID(), message->strText(), current->nChannelID);
        continue;
      }
      current->lstHistory->InnerList().push_back(std::move(message));
    }
  }
  if (!bLast) {
    if (m_tmrHistory) m_tmrHistory->SetEnabled(true);
    return;
  }
  RequestDone(nRequestID);
  if (!current || !current->lstHistory) {
    if (m_tmrHistory) m_tmrHistory->SetEnabled(true);
    AppendLogChat(
        "TTradingRoomProtocolDecoder.ProcessChannelMessageHistory: Last Packet | No History | Channel: {} | "
        "Request: {}",
        nChannelID, current ? current->ToString() : "nil");
    return;
  }
  AppendLogChat(
      "TTradingRoomProtocolDecoder.ProcessChannelMessageHistory: Last Packet | {} | Channel: {} | Messages: {}",
      current->bChecksumRequest ? "Checksum History" : "Normal History", current->nChannelID,
      current->lstHistory->Count());
  auto request = std::move(m_pCurrentHistoryRequest);
  if (const auto thread = ChatDaemonThread(); thread != 0) {
    SafePostThreadMessage(thread, WM_CHANNELMANAGER_CHANNEL_MESSAGE_HISTORY, std::move(*request));
  }
  SendNextHistoryRequest();
}

void TTradingRoomProtocolDecoder::ProcessChannelMessageChecksum(TFrameReader& in) {
  if (m_tmrChecksum) m_tmrChecksum->SetEnabled(false);
  const std::int64_t nChannelID = in.Int64();
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  if (!m_lstChannelMessageChecksum) m_lstChannelMessageChecksum.emplace();
  while (in.Has(c_nChecksumEntrySize)) {
    ChannelMessageChecksumRec day;
    day.nChannelID = nChannelID;
    day.dtDate = in.DateTime();
    day.nChecksum = in.UInt32();
    m_lstChannelMessageChecksum->push_back(day);
  }
  if (!bLast) {
    if (m_tmrChecksum) m_tmrChecksum->SetEnabled(true);
    return;
  }
  auto days = std::move(*m_lstChannelMessageChecksum);
  m_lstChannelMessageChecksum.reset();
  AppendLogChat(
      "TTradingRoomProtocolDecoder.ProcessChannelMessageChecksum: Channel: {} | ChecksumCount: {} | Request: {}",
      nChannelID, days.size(), nRequestID);
  if (const auto thread = ChatDaemonThread(); thread != 0) {
    SafePostThreadMessage(thread, WM_CHANNELMANAGER_CHANNEL_MESSAGE_CHECKSUM, std::move(days),
                          std::int64_t{nChannelID});
  }
  if (!m_lstMsgChecksumRequests.empty()) m_lstMsgChecksumRequests.pop_front();
  if (!m_pCurrentHistoryRequest) SendNextHistoryRequest();
  RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::TimerChecksumProc() {
  if (m_tmrChecksum) m_tmrChecksum->SetEnabled(false);
  if (!m_lstMsgChecksumRequests.empty()) {
    const auto request = m_lstMsgChecksumRequests.front();
    AppendLogChat("TTradingRoomProtocolDecoder.TimerChecksumProc: Timeout | {}", ChecksumRequestText(request));
    RequestDone(request.nRequestID);
    m_lstMsgChecksumRequests.pop_front();
    m_lstChannelMessageChecksum.reset();
  }
  if (!m_pCurrentHistoryRequest) SendNextHistoryRequest();
}

}  // namespace velmar
