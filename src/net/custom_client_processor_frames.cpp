// Cuts the received stream into frames and dispatches them in place.

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "core/mailboxes.h"
#include "logging/silent_error.h"
#include "net/custom_client.h"
#include "net/custom_client_processor.h"
#include "net/ping_manager.h"
#include "net/socket_thread.h"
#include "platform/text.h"

namespace velmar {
namespace {

// What every protocol's length rule may read.
constexpr std::size_t c_nFrameHeadSize = 4;
constexpr std::int64_t c_nSlowMessageTime = 500 * NanosPerMilli;

}  // namespace

// The end of each walk's last frame stands for the moment after it, for the ping manager and the ImAlive; a walk that
// ended no frame's timing, or wrote a line after it, leaves the clock to be read again.
std::int64_t TCustomClientProcessor::ProcessBuffer(TByteSpan data, std::int64_t now) {
  if (m_bBufferError || data.empty()) return now;
  while (!data.empty() && !m_bBufferError) {
    const auto count = std::min(data.size(), m_arBuffer.size() - m_nBufSize);
    std::memcpy(m_arBuffer.data() + m_nBufSize, data.data(), count);
    m_nBufSize += count;
    m_Received.AddBytes(count);
    data = data.subspan(count);

    const auto consumed = WalkBuffer(now);
    if (now == 0) now = GetNanoTickCount();
    m_Parent.PingManager().UpdateLastRecvMsgAt(now);
    const bool stuck = consumed == 0 && m_nBufSize == m_arBuffer.size();
    if (consumed >= m_nBufSize || m_bBufferError || stuck) {
      m_nBufSize = 0;
    } else {
      m_nBufSize -= consumed;
      std::memmove(m_arBuffer.data(), m_arBuffer.data() + consumed, m_nBufSize);
    }
  }
  VerifyLastAliveSent(now);
  return now;
}

// Returns how many bytes it consumed. A handler may empty the buffer, so its size is read anew for each frame.
std::size_t TCustomClientProcessor::WalkBuffer(std::int64_t& now) {
  m_bWalking = true;
  try {
    const std::size_t position = WalkFrames(now);
    m_bWalking = false;
    FramesHandled();
    return position;
  } catch (...) {
    m_bWalking = false;
    FramesHandled();
    throw;
  }
}

TCustomClientProcessor::TFrameVerdict TCustomClientProcessor::VerifyBuffer(TByteSpan data) {
  if (data.size() < c_nFrameHeadSize) return {};
  if (data[0] != STX) return VerifyOther(data);
  const std::uint8_t id = data[1];
  const std::int32_t length = GetMessageSize(data, id);
  const auto size = static_cast<std::size_t>(length);
  if (length >= 1 && size <= c_nMaxFrameSize && size <= data.size() && data[size - 1] == ETX) return {id, size};
  return VerifyFrame(data, id, length);
}

std::size_t TCustomClientProcessor::WalkFrames(std::int64_t& now) {
  std::size_t position = 0;
  while (position < m_nBufSize && !m_bBufferError) {
    const TByteSpan rest(m_arBuffer.data() + position, m_nBufSize - position);
    const auto [id, size] = VerifyBuffer(rest);
    if (size == 0) {
      m_Log("TCustomClientProcessor.ProcessBuffer : {} {}", m_nBufSize, position);
      now = 0;
      break;
    }
    if (id != MsgInvalid) {
      DispatchFrame(rest.first(size), id, now);
    } else {
      // Garbage behind a good frame is skipped, but garbage with nothing before it means that the stream is lost.
      if (position == 0) HandleCorruptBuffer(position);
      now = 0;  // after the lines of either
    }
    position += size;
  }
  return position;
}

TCustomClientProcessor::TFrameVerdict TCustomClientProcessor::VerifyFrame(TByteSpan data, std::uint8_t id,
                                                                          std::int32_t length) {
  const auto size = static_cast<std::size_t>(length);
  if (length < 1) {
    m_Log("TCustomClientProcessor.VerifyBuffer: ID FORA DO PROTOCOLO : {} Count:{} Length:{}", id, length, data.size());
  } else if (size > c_nMaxFrameSize) {
    m_Log("TCustomClientProcessor.VerifyBuffer: PACOTE MAIOR QUE BUFFER : ID={} Count:{} BufferSize:{} Length:{}", id,
          length, c_nMaxFrameSize, data.size());
  } else if (size > data.size()) {
    return {};
  } else if (data[size - 1] == ETX) {
    return {id, size};
  } else {
    m_Log("TCustomClientProcessor.VerifyBuffer: PACOTE SEM ETX:{}", id);
  }
  return Discard(data, id);
}

// What does not start with STX.
TCustomClientProcessor::TFrameVerdict TCustomClientProcessor::VerifyOther(TByteSpan data) {
  if (AsChars(data).starts_with("HTTP")) return VerifyHTTPHeader(data);
  m_Log("TCustomClientProcessor.VerifyBuffer : PACOTE SEM STX");
  return Discard(data, MsgInvalid);
}

TCustomClientProcessor::TFrameVerdict TCustomClientProcessor::VerifyHTTPHeader(TByteSpan data) const {
  constexpr std::string_view blankLine = "\r\n\r\n";
  const auto text = AsChars(data);
  const auto end = text.find(blankLine);
  if (end == text.npos) {
    m_Log("TCustomClientProcessor.VerifyBuffer : CR + LF NOT FOUND nLength={} arBuffer={}", text.size(),
          Latin1ToUtf8(text.substr(0, text.size() - 1)));
    return {};
  }
  const auto size = end + blankLine.size();
  m_Log("TCustomClientProcessor.VerifyBuffer : {}", Latin1ToUtf8(text.substr(0, size)));
  return {MsgHTTPHeader, size};
}

// Skips to the next STX, and at least one byte.
TCustomClientProcessor::TFrameVerdict TCustomClientProcessor::Discard(TByteSpan data, std::uint8_t id) const {
  m_Log("TCustomClientProcessor.VerifyBuffer: MENSAGEM DESCARTADA ID:{}", id);
  const auto distance = static_cast<std::size_t>(std::ranges::find(data, STX) - data.begin());
  return {MsgInvalid, std::max<std::size_t>(distance, 1)};
}

void TCustomClientProcessor::DispatchFrame(TByteSpan frame, std::uint8_t id, std::int64_t& now) {
  // One reading of the clock serves the ping manager, the handler's timings and all that the frame's handling asks. The
  // frames of one walk follow each other at once, so the end of one frame's timing is the start of the next.
  m_nFrameTime = now != 0 ? now : GetNanoTickCount();
  now = 0;
  m_Parent.PingManager().UpdateLastRecvMsgAt(m_nFrameTime);
  try {
    const std::int64_t elapsed = ProcessMessage(frame, id);
    m_Received.AddMessage(id, frame.size(), elapsed);
    m_nLastDecodedMsg = id;
    m_nLastDecodedMsgSize = frame.size();
    now = m_nFrameTime + std::max<std::int64_t>(elapsed, 0);
  } catch (const std::exception& error) {
    m_Log("TCustomClientProcessor.ProcessBuffer: MsgID={} ERROR={}", id, DescribeException(error));
    TExceptionObject::SilentException(
        this, fmt::format("TCustomClientProcessor.ProcessBuffer: MsgID={} ERROR={} Service={}", id, error.what(),
                          ServerTypeToStr(m_nstService)));
    HandleBufferError(TCloseReasonType::crBufferException);
  }
}

void TCustomClientProcessor::HandleCorruptBuffer(std::size_t position) {
  m_Log("TCustomClientProcessor.ProcessBuffer: MsgID={} ERROR=BufferCorrupted", MsgInvalid);
  TExceptionObject::SilentException(
      this,
      fmt::format("Buffer corrompido({}): LastMsg {} - {} :  {}", position, m_nLastDecodedMsg, m_nLastDecodedMsgSize,
                  fmt::join(std::span(m_arBuffer).first(m_nBufSize), " ")),
      TExceptionType::etInfo);
  HandleBufferError(TCloseReasonType::crBufferCorrupted);
}

void TCustomClientProcessor::HandleBufferError(TCloseReasonType reason) {
  m_bBufferError = true;
  SendCloseReason(reason, "");
  if (auto* socket = SocketThread()) socket->EnqueueCommand(TSocketCommand::CreateDisconnect());
}

std::int64_t TCustomClientProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  const TStopwatch watch;
  if (id == MsgHTTPHeader) {
    ProcessHTTPHeader(frame);
  } else if (id != MsgInvalid) {
    m_Log("TCustomClientProcessor.ProcessMessage({}) :  ERROR: Unknown Message", GetMessageName(id));
  }
  const auto elapsed = watch.ElapsedNanos();
  if (elapsed > c_nSlowMessageTime) {
    m_Log.Performance(elapsed, "TCustomClientProcessor.ProcessMessage({}) : ", GetMessageName(id));
  }
  return elapsed;
}

// Any other status is left to the timers, which end the connection.
void TCustomClientProcessor::ProcessHTTPHeader(TByteSpan header) {
  const auto text = AsChars(header);
  const auto statusLine = TrimView(text.substr(0, text.find("\r\n")));
  const auto blank = statusLine.find(' ');
  if (blank == statusLine.npos || statusLine.substr(blank + 1, 3) != "200") return;
  m_Parent.SetHTTPTunnel(true);
  m_Parent.TransportReady();
}

std::string TCustomClientProcessor::GetMessageName(std::uint8_t id) const {
  switch (id) {
    case MsgHTTPHeader: return "MsgHTTPHeader";
    case MsgInvalid: return "MsgInvalid";
    default: return std::to_string(id);
  }
}

}  // namespace velmar
