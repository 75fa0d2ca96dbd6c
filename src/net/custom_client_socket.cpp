// What the client does with the bytes and events that its socket thread hands over.

#include <fmt/format.h>

#include "logging/silent_error.h"
#include "net/custom_client.h"
#include "net/custom_client_processor.h"
#include "net/socket_thread.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TClientConnectionPhase;
using enum TSocketEventType;

// After this much the rest waits for another wake-up, so that requests, timers and events get their turn.
constexpr int c_nMaxRecvBatchItems = 50;
constexpr std::int64_t c_nMaxRecvBatchTime = 50 * NanosPerMilli;
constexpr std::int64_t c_nLongQueueDelay = 30 * NanosPerMilli;
constexpr std::int32_t c_nHandshakeTimeout = 10'000;
constexpr std::int32_t c_nReportedBgExceptions = 3;

}  // namespace

// One reading of the clock serves the start of the batch, which is that of the message when the switch gives it, and
// the first item's arrival; the end of each item's handling serves the next one's arrival and the test of the batch's
// time, and the last one ends the message's timing.
void TCustomClient::HandleSocketRecv() {
  std::int64_t nBatchStart = std::exchange(m_nDispatchStart, 0);
  // Data may be here ahead of the event that opens its session, and opening a session empties the receive buffer.
  if (IsOneOf(m_Phase, ccpConnecting, ccpTcpConnected, ccpSslHandshaking)) {
    HandleSocketEvent();
    nBatchStart = 0;
  }
  if (nBatchStart == 0) nBatchStart = GetNanoTickCount();

  std::int64_t now = nBatchStart;
  bool received = false;
  int count = 0;
  while (const auto item = m_SocketThread->DequeueRecvItem()) {
    received |= ReceiveItem(*item, now);
    if (now == 0) now = GetNanoTickCount();
    if (++count < c_nMaxRecvBatchItems && now - nBatchStart < c_nMaxRecvBatchTime) continue;
    const bool resent = m_SocketThread->ResendRecvItem();
    m_Log.Performance(GetNanoTickCount() - nBatchStart, "TCustomClient.HandleSocketRecv: BatchLimit Count={} Resend={}",
                      count, BoolToStr(resent));
    now = 0;
    break;
  }
  // Leftovers of an old session are no sign of life, and must not start the timer of a client that is logging out.
  const TClientConnectionPhase phase = m_Phase;
  if (received && !IsTerminated()) NoteDataReceived();
  m_nDispatchEnd = m_Phase == phase ? now : 0;  // a login ended by the data writes its lines
}

bool TCustomClient::ReceiveItem(const TSocketRecvItem& item, std::int64_t& now) {
  if (!m_SocketThread->IsRecvEpochValid(item.nEpoch)) {
    if (const auto count = m_DiscardedRecvByEpoch.Add()) {
      m_Log("TCustomClient.HandleSocketRecv: DiscardedByEpoch={} ItemEpoch={} CurrentEpoch={} Len={}", *count,
            item.nEpoch, m_SocketThread->GetEpoch(), item.arData.size());
      now = 0;
    }
    return false;
  }
  if (now == 0) now = GetNanoTickCount();
  if (const auto delay = now - item.nEnqueueTime; delay >= c_nLongQueueDelay && m_RecvQueueDelayLine.Allow()) {
    m_Log.Performance(fmt::format("TCustomClient.HandleSocketRecv: QueueDelay={}ns Len={} Epoch={}", delay,
                                  item.arData.size(), item.nEpoch),
                      delay);
    m_nLastSocketData = now;
    now = 0;  // the frames start after the line
  } else {
    m_nLastSocketData = now;
  }
  now = m_Processor->ProcessBuffer(item.arData, now);
  return true;
}

void TCustomClient::NoteDataReceived() {
  if (!IsSocketConnected()) return m_AliveTimer.Restart();
  // Only the login's result ends the login: a heartbeat that comes while the login frame is lost or unanswered, as
  // after a server's stall, leaves the login timer to reconnect.
  if (m_Phase == ccpOpening && (m_Processor->Logged() || m_Processor->HardLogout())) {
    m_LoginTimer.SetEnabled(false);
    SetPhase(ccpReady);
  }
  m_AliveTimer.Restart(m_nRcvAliveInterval);
}

void TCustomClient::HandleSocketEvent() {
  while (const auto event = m_SocketThread->DequeueEvent()) {
    if (AcceptEvent(*event)) m_Log.Guard("TCustomClient.HandleSocketEvent", [&] { DispatchEvent(*event); });
  }
}

bool TCustomClient::AcceptEvent(const TSocketEvent& event) {
  if (const auto epoch = m_SocketThread->GetEpoch(); event.nEpoch != epoch) {
    if (const auto count = m_DiscardedEventByEpoch.Add()) {
      m_Log("TCustomClient.HandleSocketEvent: DiscardedByEpoch={} EventEpoch={} CurrentEpoch={} Event={}", *count,
            event.nEpoch, epoch, Ord(event.EventType));
    }
    return false;
  }
  const auto delay = GetNanoTickCount() - event.nEnqueueTime;
  if (delay >= c_nLongQueueDelay && m_EventQueueDelayLine.Allow()) {
    m_Log.Performance(fmt::format("TCustomClient.HandleSocketEvent: QueueDelay={}ns Event={} Epoch={}", delay,
                                  Ord(event.EventType), event.nEpoch),
                      delay);
  }
  m_Log("TCustomClient.HandleSocketEvent: Event={} Error={} Epoch={}", SocketEventTypeToString(event.EventType),
        event.nErrorCode, event.nEpoch);
  return true;
}

void TCustomClient::DispatchEvent(const TSocketEvent& event) {
  switch (event.EventType) {
    case setConnecting: return HandleSocketConnecting();
    case setConnected: return HandleSocketConnected(event.nErrorCode);
    case setDisconnected: return HandleSocketDisconnected(event);
    case setSslHandshakeDone: return HandleSocketSslDone(event);
    case setBgException: return HandleSocketBgException(event);
    case setError:
      return m_Log("TCustomClient.HandleSocketErrorEvent: ErrorCode={} {}", event.nErrorCode, event.strMessage);
    case setStateChanged:
      return m_Log("TCustomClient.HandleSocketStateChanged: Old={} New={}", SocketStateToString(event.stOldState),
                   SocketStateToString(event.stNewState));
    case setHttpTunnelError: return m_Log("TCustomClient.HandleSocketEvent: HttpTunnelError={}", event.strMessage);
    case setHttpTunnelConnected:
      return m_Log("TCustomClient.HandleSocketEvent: HttpTunnelConnected ErrorCode={}", event.nErrorCode);
  }
}

void TCustomClient::HandleSocketConnecting() {
  SetPhase(ccpConnecting);
  m_Log("TCustomClient.HandleSocketConnecting{}", GetStatusText());
  m_AliveTimer.Restart();
}

void TCustomClient::HandleSocketConnected(std::uint16_t errorCode) {
  m_nLastSocketData = GetNanoTickCount();
  m_AliveTimer.SetEnabled(false);
  m_HangConnectionTimer.SetEnabled(false);
  if (errorCode != 0) {
    m_Log("TCustomClient.HandleSocketConnected: Failed | ErrorCode={}", errorCode);
    SetPhase(ccpDisconnected);
    return m_AliveTimer.Restart();
  }
  try {
    m_Log("TCustomClient.HandleSocketConnected: Ok");
    SetPhase(ccpTcpConnected);
    if (!m_bAwaitsHandshake) return TransportReady();
    if (m_nstService != BrivantoServiceType::nstInfo) SetPhase(ccpSslHandshaking);
    m_AliveTimer.Restart(c_nHandshakeTimeout);
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, fmt::format("TCustomClient.HandleSocketConnected: [{}] | Message=\"{}\"",
                                                        ExceptionClassName(error), error.what()));
    m_Processor->SetHardLogout("TCustomClient.HandleSocketConnected");
  }
}

void TCustomClient::HandleSocketDisconnected(const TSocketEvent& event) {
  m_Log.Guard("TCustomClient.HandleSocketDisconnected", [&] {
    // A server that closes has often just said why: a login refusal, a hard logout, a last order report.
    std::int64_t now = 0;
    while (const auto item = m_SocketThread->DequeueRecvItem()) ReceiveItem(*item, now);
    m_Log("TCustomClient.HandleSocketDisconnected: ErrorCode={} {}", event.nErrorCode, event.strMessage);
    m_bWaitingClose = false;
    AfterCloseSocket(event.nErrorCode);
  });
}

void TCustomClient::HandleSocketSslDone(const TSocketEvent& event) {
  m_Log.Guard("TCustomClient.HandleSocketSslDone", [&] {
    if (event.nErrorCode != 0) {
      m_Log.ServerError(fmt::format("TCustomClient.HandleSocketSslDone: [Failed] ErrorCode={} {}", event.nErrorCode,
                                    event.strMessage));
      return SetPhase(ccpDisconnected);
    }
    m_Log("TCustomClient.HandleSocketSslDone: [Success] {}", event.strMessage);
    if (IsSocketConnected()) return TransportReady();
    m_Log("TCustomClient.HandleSocketSslDone: socket desconectado após handshake");
  });
}

void TCustomClient::HandleSocketBgException(const TSocketEvent& event) {
  const auto text = "TCustomClient.HandleSocketBgException: " + event.strMessage;
  m_Log.Write(text);
  EnsureAliveTimer();
  if (++m_nCountException <= c_nReportedBgExceptions) {
    TExceptionObject::SilentException(this, text, TExceptionType::etInfo);
  }
}

void TCustomClient::TransportReady() {
  SetPhase(ccpTransportReady);
  m_SocketThread->SetTransportReady();
  m_AliveTimer.SetEnabled(false);
  if (HardLogout()) return m_Log("TCustomClient.TransportReady: [HardLogout] |{}", GetStatusText());
  m_Processor->Connected();
  if (VerifyRequestToken()) return m_Log("TCustomClient.TransportReady: [TokenRequested] aguardando token");
  BeginLogin();
}

}  // namespace velmar
