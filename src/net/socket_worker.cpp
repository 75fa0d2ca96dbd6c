/*
 * Wake-up messages make the worker empty the command and send queues, while the socket's callbacks
 * travel the other way as events and data for the client. The epoch ties both directions together:
 * a connect or a close raises it, and sends or closing commands stamped with another epoch are
 * dropped. The state that the client reads lives in the owner, as atomics and as an endpoint under
 * a lock, and is updated before the event that announces it. Failures are caught around each
 * message or handler, so that one of them does not end the thread.
 */
#include "net/socket_worker.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "logging/log_hints.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/message_loop.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TSocketCommandType;
using enum TSocketEventType;

// After this much the rest waits for another wake-up, so that commands and incoming data get their turn.
constexpr int c_nMaxSendBatchItems = 100;
// Whichever limit is met first ends a batch. The time is in nanoseconds.
constexpr std::int64_t c_nMaxSendBatchTime = 50 * NanosPerMilli;

void LogFailure(std::string_view operation, const std::exception& error) {
  AppendLogError("TSocketThread.{}: ERROR={}", operation, DescribeException(error));
}

// Takes no exception and describes the one being handled, so it can be called only while a catch
// is active, as it is from the callbacks of Guarded.
void LogCurrentFailure(std::string_view operation) {
  AppendLogError("TSocketThread.{}: ERROR={}", operation, DescribeCurrentException());
}

// For steps whose failure concerns the log alone. The exception stops here and the caller goes on
// after the body.
template <class Body>
void LogIfFails(std::string_view operation, Body&& body) {
  Guarded(body, [&](const std::string&) { LogCurrentFailure(operation); });
}

// Like LogIfFails, but the failure is also passed on as a silent exception. The socket's main
// handlers use it, so that nothing is thrown back into the socket.
template <class Body>
void ReportIfFails(std::string_view operation, Body&& body) {
  Guarded(body, [&](const std::string& error) {
    LogCurrentFailure(operation);
    TExceptionObject::SilentException(nullptr, fmt::format("TSocketThread.{}: ERROR={}", operation, error));
  });
}

// Checks the server's and the proxy's host alike. The exception ends in the catch of
// ExecuteConnect, which turns it into a setError event for the client.
TSocketTarget TargetOf(const TSocketCommand& command) {
  // The system would take this address for the local machine, and offer the login to whatever listens there.
  if (IsOneOf(c_strUnresolvedAddress, command.strAddr, command.strProxyHost)) {
    throw ESocketException("The host name could not be resolved");
  }
  // A port that is not a number becomes 0: "443" gives 443, "abc" gives 0.
  return {.strHost = command.strAddr,
          .nPort = StrToIntDef(command.strPort, 0),
          .bTls = command.bSSLEnable,
          .bNoDelay = command.bTcpNoDelay,
          .Proxy = {command.ProxyType, command.strProxyHost, StrToIntDef(command.strProxyPort, 0), command.strProxyUser,
                    command.strProxyPass},
          .strCertificateName = command.strHostName};
}

// The certificate and, when it was refused, why, followed by a line for each certificate of the chain.
std::string DescribeCertificate(const TCertificate& certificate, std::string_view quote,
                                const std::vector<TCertificate>* refusedChain) {
  // The chain pointer doubles as a switch: null means accepted and leaves the verify errors out.
  // With a quote character the text reads Issuer="A" Subject="B", with an empty one Issuer=A
  // Subject=B.
  const auto describe = [&](const TCertificate& item) {
    auto text = fmt::format("Issuer={0}{1}{0} Subject={0}{2}{0}", quote, item.strIssuer, item.strSubject);
    if (refusedChain) text += fmt::format(" VerifyErrorMsg={0}{1}{0}", quote, item.strVerifyError);
    return text;
  };
  auto text = describe(certificate);
  if (refusedChain) {
    for (const auto& item : *refusedChain) text += "\r\n" + describe(item);
  }
  return text;
}

// Separates a chain that ends in an unknown authority from other verify errors. Only results in
// the list lead to the hint about trusting the authority.
bool IsUntrusted(const TCertificate& certificate) {
  return std::ranges::find(c_arCertificateUntrusted, certificate.nVerifyResult) != std::end(c_arCertificateUntrusted);
}

std::string UntrustedAuthorityHint(BrivantoServiceType service, std::string_view address) {
  return fmt::format(
      "The {} server {} has a certificate from an authority that is not trusted here: trust that authority in the "
      "system, or set SSL_CERT_FILE to a PEM file or SSL_CERT_DIR to a hashed folder that holds it",
      ServerTypeToStr(service), address);
}

}  // namespace

void TSocketThread::TWorker::Execute() {
  // Must be set before the loop runs a task, because the task of ResumeReading looks for the
  // worker through this pointer.
  m_Owner.m_pWorker = this;
  m_Owner.m_evReady.Set();
  auto& loop = m_Owner.m_Thread.Loop();
  while (auto message = loop.Get()) {
    // The guard is inside the loop: a message that fails is logged and the next one is still
    // handled.
    LogIfFails("Execute", [&] {
      if (!message->IsThreadMessage()) return TMessageLoop::Dispatch(*message);
      // The wake-up itself carries no data. What is to be done lies in the queue, so a wake-up
      // that finds it empty does no harm.
      if (message->ID() == WM_SOCKET_THREAD_SEND) DrainOutboundQueue();
      if (message->ID() == WM_SOCKET_THREAD_COMMAND) ProcessCommands();
    });
  }
  m_Owner.m_pWorker = nullptr;
  // A session may still be open when the loop ends. Clearing the flags makes IsConnected and
  // IsConnecting false for the client even if no close was reported.
  ClearFlags();
  // The socket goes with the worker.
  ForgetLiveSocket();
}

void TSocketThread::TWorker::PauseReading(bool paused) {
  // There is no socket before the first connect, and a resume may be asked for then.
  if (m_Socket) m_Socket->PauseReading(paused);
}

void TSocketThread::TWorker::ProcessCommands() {
  while (const auto command = m_Owner.m_qCommands.Get()) {
    // Read afresh for each command, since a connect handled earlier in this loop has raised it.
    const auto epoch = m_Owner.GetEpoch();
    const auto describe = [&] {
      return fmt::format("Command={} CmdEpoch={} CurrentEpoch={}", SocketCommandToString(command->CommandType),
                         command->nEpoch, epoch);
    };
    // Only disconnect and abort are tied to a session. If the server closes session 5, the epoch
    // becomes 6, and an abort queued for 5 is dropped. A connect is carried out whatever its
    // epoch.
    if (command->EndsSession() && command->nEpoch != epoch) {
      // Add hands back a count only when a line is due, so that a flood of discards does not fill
      // the log.
      if (const auto count = m_DiscardedCommandByEpoch.Add()) {
        m_Log("TSocketThread.ProcessCommands: DiscardedByEpoch={} {}", *count, describe());
      }
      continue;
    }
    m_Log("TSocketThread.ProcessCommands: {}", describe());
    switch (command->CommandType) {
      case sctConnect: ExecuteConnect(*command); break;
      case sctDisconnect: ExecuteDisconnect(); break;
      case sctAbort: ExecuteAbort(); break;
      case sctConfigure: break;
    }
  }
}

void TSocketThread::TWorker::ExecuteConnect(const TSocketCommand& command) {
  m_Owner.m_bConnecting = true;
  m_Owner.m_bConnected = false;
  m_Owner.m_bTransportReady = false;
  // Epochs start at 0 and only rise, so -1 matches none. From here on, data still queued from the
  // previous session no longer counts as valid.
  m_Owner.m_nEpochClosedByServer = -1;
  // Raised before anything of the new session exists. Going from 3 to 4 makes sends and closing
  // commands stamped 3 stale, while the events queued below carry 4.
  const auto epoch = ++m_Owner.m_nEpoch;
  try {
    m_Owner.m_qOutbound.Clear();
    // A session that is still open goes without a word: its close would be taken for that of the new one.
    ForgetLiveSocket();
    // emplace destroys the previous socket before it builds the new one, so the watch on the old
    // descriptor has to be gone by now.
    m_Socket.emplace(static_cast<ISocketNotifiable&>(*this));
    m_bClosedByClient = false;
    m_Owner.m_nReadCount = 0;
    // The address as it was asked for; OnSessionConnected replaces it with that of the peer.
    SetEndpoint(command.strAddr, command.strPort);
    m_Log("TSocketThread.ExecuteConnect: Addr={} Port={} SSL={} Epoch={}", command.strAddr, command.strPort,
          BoolToStr(command.bSSLEnable), epoch);
    // Queued before Connect, so that it comes ahead of any event that Connect itself leads to.
    EnqueueEvent({setConnecting});
    m_Socket->Connect(TargetOf(command));
  } catch (const std::exception& error) {
    // The epoch stays raised after a failure. The client learns of it from the setError event,
    // whose code is 0 and whose text holds the reason.
    m_Owner.m_bConnecting = false;
    LogFailure("ExecuteConnect", error);
    EnqueueEvent({setError, 0, error.what()});
  }
}

void TSocketThread::TWorker::ExecuteDisconnect() {
  LogIfFails("ExecuteDisconnect", [&] {
    // Sends and commands travel in different queues, and a drain cut short by its batch limit wakes again behind the
    // close: what was queued before the close goes first, or a farewell would be lost.
    while (const auto item = m_Owner.m_qOutbound.Get()) {
      // A failed send has already aborted the session, so the rest of the queue is not tried.
      if (!SendItem(*item)) break;
    }
    // Must follow the drain, because SendItem drops everything once m_bConnected is false.
    ClearFlags();
    // Set before the close is asked for, so that OnSessionClosed does not take it for the server's
    // and let late data through.
    m_bClosedByClient = true;
    if (m_Socket) m_Socket->CloseDelayed();
  });
}

// Unlike a disconnect, this drains nothing: with the flags cleared, SendItem drops the sends still
// queued. The flags are changed outside the guard and so hold even if Abort throws.
void TSocketThread::TWorker::ExecuteAbort() {
  ClearFlags();
  m_bClosedByClient = true;
  LogIfFails("ExecuteAbort", [&] {
    if (m_Socket) m_Socket->Abort();
  });
}

void TSocketThread::TWorker::ClearFlags() {
  m_Owner.m_bConnected = false;
  m_Owner.m_bConnecting = false;
  m_Owner.m_bTransportReady = false;
}

void TSocketThread::TWorker::SetEndpoint(const std::string& address, const std::string& port) {
  const std::lock_guard lock(m_Owner.m_csInfo);
  m_Owner.m_strAddr = address;
  m_Owner.m_strPort = port;
}

void TSocketThread::TWorker::DrainOutboundQueue() {
  const TStopwatch batch;
  int count = 0;
  // Get tells through rest whether more is waiting, which spares a last look at an empty queue.
  for (bool rest = true; rest;) {
    const auto item = m_Owner.m_qOutbound.Get(rest);
    if (!item || !SendItem(*item)) return;
    // The limits are checked after the send, so each batch sends at least one item, however slow.
    // At the 100th item count is 100, no longer below the limit, and the batch ends.
    if (++count < c_nMaxSendBatchItems && batch.ElapsedNanos() < c_nMaxSendBatchTime) continue;
    // The wake-up that led here is used up. Without a new one the remaining items would lie there
    // until the next EnqueueSend.
    const bool resent = m_Owner.m_qOutbound.Resend();
    return m_Log.Performance(
        fmt::format("TSocketThread.DrainOutboundQueue: BatchLimit Count={} Resend={}", count, BoolToStr(resent)),
        batch.ElapsedNanos());
  }
}

// True also covers items that were dropped, since the caller may go on to the next one. False
// makes both draining loops stop.
bool TSocketThread::TWorker::SendItem(const TSocketSendItem& item) {
  const auto epoch = m_Owner.GetEpoch();
  if (item.nEpoch != epoch) {
    if (const auto count = m_DiscardedOutboundByEpoch.Add()) {
      m_Log("TSocketThread.DrainOutboundQueue: DiscardedByEpoch={} ItemEpoch={} CurrentEpoch={} Len={}", *count,
            item.nEpoch, epoch, item.arData.size());
    }
    return true;
  }
  // A send queued while the session is still connecting, or after it was aborted, is dropped, not
  // kept for later. Past this line the socket exists.
  if (!m_Owner.IsConnected()) return true;
  // A short count is a failure: 500 of 512 bytes leaves the stream cut inside a message, and the
  // remainder is not retried.
  const auto sent = m_Socket->Send(item.arData);
  if (sent == item.arData.size()) return true;

  const auto text =
      fmt::format("TSocketThread.DrainOutboundQueue: SendFailed Sent={} Expected={} Epoch={} Service={} ClientIndex={}",
                  sent, item.arData.size(), epoch, ServerTypeToStr(m_Owner.m_nstService), m_Owner.m_nClientIndex);
  AppendLogError(text);
  TExceptionObject::SilentException(&m_Owner, text);
  // The session is broken: it ends here, and what is still queued is released at the next connect.
  LogIfFails("DrainOutboundQueue", [&] { m_Socket->Abort(); });
  return false;
}

// The stamp is the epoch at queueing, not at the cause. OnSessionClosed raises it first, so the
// setDisconnected of session 4 carries 5.
void TSocketThread::TWorker::EnqueueEvent(TSocketEvent event) {
  event.nEpoch = m_Owner.GetEpoch();
  event.nEnqueueTime = GetNanoTickCount();
  m_Log("TSocketThread.EnqueueEvent: Event={} Error={} Epoch={}", SocketEventTypeToString(event.EventType),
        event.nErrorCode, event.nEpoch);
  // Copied because the event is moved away on the next line.
  const std::int64_t now = event.nEnqueueTime;
  m_Owner.m_qEvents.Send(std::move(event));
  m_Owner.EmitQueueBacklogMetrics(now);
}

// Runs for a failed attempt too. The client gets setConnected either way and must look at its
// error code.
void TSocketThread::TWorker::OnSessionConnected(TSocketError error) {
  ReportIfFails("FWSocketSessionConnected", [&] {
    if (error == 0) {
      SetEndpoint(m_Socket->PeerAddress(), m_Owner.GetPort());
      m_Log("TSocketThread.FWSocketSessionConnected: Ok Epoch={}", m_Owner.GetEpoch());
    } else {
      m_Log("TSocketThread.FWSocketSessionConnected: Failed ErrorCode={} Epoch={}", error, m_Owner.GetEpoch());
    }
    // The flags change before the event is queued, so a client that handles it already sees the
    // new state.
    m_Owner.m_bConnected = error == 0;
    m_Owner.m_bConnecting = false;
    EnqueueEvent({setConnected, error});
  });
}

void TSocketThread::TWorker::OnSessionClosed(TSocketError error) {
  ClearFlags();
  // Must come before the epoch is raised. When the server closes session 4, this keeps 4 and the
  // epoch becomes 5, so IsRecvEpochValid still accepts data stamped 4. After a close by the client
  // no epoch is kept and that data is refused.
  if (!m_bClosedByClient) m_Owner.m_nEpochClosedByServer = m_Owner.GetEpoch();
  const auto epoch = ++m_Owner.m_nEpoch;
  ReportIfFails("FWSocketSessionClosed", [&] {
    const auto tlsError = error != 0 ? m_Socket->TlsErrorText() : "";
    m_Log("TSocketThread.FWSocketSessionClosed: Error={} Bytes Sent={} Rcvd={} TunnelResponse:{} SSLError={} Epoch={}",
          error, m_Socket->WriteCount(), m_Socket->ReadCount(), m_Socket->HttpTunnelResponse(), tlsError, epoch);
    EnqueueEvent({setDisconnected, error, tlsError});
  });
}

// Data is queued before it is counted, and the pause is decided on the total that still waits for
// the client, not on the size of this piece.
void TSocketThread::TWorker::OnDataReceived(TByteSpan data) {
  ReportIfFails("FWSocketDataAvailable", [&] {
    m_Owner.m_nReadCount = m_Socket->ReadCount();
    const std::int64_t now = GetNanoTickCount();
    m_Owner.m_qInbound.Send({TPooledBytes(data), m_Owner.GetEpoch(), now});
    const auto waiting = m_Owner.m_nInboundBytes += static_cast<std::int64_t>(data.size());
    if (waiting >= c_nInboundPauseBytes) {
      // Set before the pause, so that a client that drains the queue from now on sees it. The task
      // it then posts runs after this handler has returned, so its resume cannot overtake the
      // pause below.
      m_Owner.m_bReadPaused = true;
      m_Socket->PauseReading(true);
      // The client may have taken them meanwhile, and seen nothing to resume.
      if (m_Owner.m_nInboundBytes <= c_nInboundResumeBytes && m_Owner.m_bReadPaused.exchange(false)) {
        // If the client went from 16 to 7 MiB before the flag was set, it resumed nothing. With
        // the queue then empty, no later dequeue would do so either, and reading would stay
        // stopped.
        m_Socket->PauseReading(false);
      }
    }
    m_Owner.EmitQueueBacklogMetrics(now);
  });
}

// The client's thread, and the loops beyond it, wait for a processor while this one reads and decrypts.
void TSocketThread::TWorker::OnReadable() {
  // Relaxed order is enough, as the flag guards no other data and the address is fixed at
  // construction.
  if (m_Owner.m_bCarriesLiveData.load(std::memory_order_relaxed)) ExpectLiveData(*m_Owner.m_pOwnerAddress);
}

// The system then wakes them as it wakes this one, where this one woke them only once it had been given its
// processor, and each woken thread then waited for its own.
void TSocketThread::TWorker::OnSessionDescriptor(int descriptor) {
  GuardedLog("TSocketThread.OnSessionDescriptor: ERROR=", [&] {
    ForgetLiveSocket();
    // A negative descriptor ends the watch and starts none, so at most one socket is watched at a
    // time.
    if (descriptor < 0 || !m_Owner.m_bCarriesLiveData.load(std::memory_order_relaxed)) return;
    m_nLiveSocket = descriptor;
    WatchLiveDataSocket(*m_Owner.m_pOwnerAddress, descriptor, true);
  });
}

void TSocketThread::TWorker::ForgetLiveSocket() {
  // The member is reset to -1 as its value is handed over, so a second call does nothing and
  // callers need not check first.
  if (m_nLiveSocket >= 0) WatchLiveDataSocket(*m_Owner.m_pOwnerAddress, std::exchange(m_nLiveSocket, -1), false);
}

// The handlers that only tell catch their own failures, since the socket calls them on its way to the event that ends
// a session, which must still come.
void TSocketThread::TWorker::OnChangeState(TSocketState oldState, TSocketState newState) {
  GuardedLog("TSocketThread.FWSocketChangeState: ERROR=", [&] {
    m_Log("TSocketThread.FWSocketChangeState: Old={} New={}", SocketStateToString(oldState),
          SocketStateToString(newState));
    EnqueueEvent({.EventType = setStateChanged, .stOldState = oldState, .stNewState = newState});
  });
}

void TSocketThread::TWorker::OnError() {
  GuardedLog("TSocketThread.FWSocketError: ERROR=", [&] {
    m_Log("TSocketThread.FWSocketError: LastError={}", m_Socket->LastError());
    // Here the code tells the reason and the text is empty, the reverse of the setError that
    // ExecuteConnect queues.
    EnqueueEvent({setError, m_Socket->LastError()});
  });
}

// The verdict is OpenSSL's; this only records it. A certificate that cannot even be described is refused.
bool TSocketThread::TWorker::OnSslVerifyPeer(const TCertificate& certificate) {
  // Both live outside the guard: info keeps the verify error found before an exception, for the
  // report, and accepted stays false because the assignment is not reached.
  std::string info;
  bool accepted = false;
  Guarded([&] { accepted = RecordPeerVerdict(certificate, info); },
          [&](const std::string& error) {
            SendStatistic(TVelmarStatisticType::stInvalidCert, "Exception", info);
            AppendLogError("TSocketThread.FWSocketSslVerifyPeerDone: EXCEPTION VerifyInfo={} Error={}", info, error);
          });
  return accepted;
}

bool TSocketThread::TWorker::RecordPeerVerdict(const TCertificate& certificate, std::string& info) {
  const auto& chain = m_Socket->CertificateChain();
  // OpenSSL gives 0 for a certificate that passed. One other result anywhere in the chain is
  // enough to refuse the peer, and the first one found is reported.
  const auto faulty = std::ranges::find_if(chain, [](const auto& item) { return item.nVerifyResult != 0; });
  if (faulty == chain.end()) {
    m_Log("TSocketThread.FWSocketSslVerifyPeerDone: Success Address={} | CERT {}", m_Socket->PeerAddress(),
          DescribeCertificate(certificate, "", nullptr));
    return true;
  }
  info = faulty->strVerifyError;
  SendStatistic(TVelmarStatisticType::stInvalidCert, "Invalid", info);
  // The peer's own entry is logged with the error of the faulty certificate, which may sit higher
  // in the chain. A copy is changed, as the original is const.
  auto refused = certificate;
  refused.strVerifyError = faulty->strVerifyError;
  AppendLogError("TSocketThread.FWSocketSslVerifyPeerDone: Address={} | CERT {}", m_Socket->PeerAddress(),
                 DescribeCertificate(refused, "", &chain));
  if (IsUntrusted(*faulty)) AppendLogHint(UntrustedAuthorityHint(m_Log.Service(), m_Socket->PeerAddress()));
  return false;
}

void TSocketThread::TWorker::OnSslHandshakeDone(TSocketError error, const TCertificate& certificate) {
  ReportIfFails("FWSocketSslHandshakeDone", [&] {
    // The chain is passed only after a failure, so verify errors appear in the text just then. The
    // same text goes into the log and to the client.
    const auto text = DescribeCertificate(certificate, "\"", error != 0 ? &m_Socket->CertificateChain() : nullptr);
    if (error != 0) {
      m_Log.ServerError(
          fmt::format("TSocketThread.FWSocketSslHandshakeDone: [Failed] ErrorCode={} | [CERT] {}", error, text));
    } else {
      m_Log("TSocketThread.FWSocketSslHandshakeDone: [Success] | [CERT] {}", text);
    }
    EnqueueEvent({setSslHandshakeDone, error, text});
  });
}

void TSocketThread::TWorker::OnHttpTunnelError(std::uint16_t status, const std::string& message) {
  GuardedLog("TSocketThread.FWHttpTunnelError: ERROR=", [&] {
    m_Log("TSocketThread.FWHttpTunnelError: {} Error:{}", status, message);
    // nErrorCode carries the tunnel's status here, not a socket error.
    EnqueueEvent({setHttpTunnelError, status, message});
  });
}

void TSocketThread::TWorker::OnHttpTunnelConnected(TSocketError error) {
  GuardedLog("TSocketThread.FWHttpTunnelConnected: ERROR=", [&] {
    m_Log("TSocketThread.FWHttpTunnelConnected: ErrorCode={}", error);
    EnqueueEvent({setHttpTunnelConnected, error});
  });
}

// Only logged; the client gets no event for it.
void TSocketThread::TWorker::OnDebugDisplay(const std::string& message) {
  GuardedLog("TSocketThread.FWDebugDisplay: ERROR=", [&] { m_Log("TSocketThread.FWDebugDisplay: {}", message); });
}

// Any background exception ends the session.
bool TSocketThread::TWorker::OnBgException(const std::exception& error) {
  GuardedLog("TSocketThread.FWSocketBgException: ERROR=", [&] {
    const auto className = ExceptionClassName(error);
    m_Log("TSocketThread.FWSocketBgException: [{}] | ErrorMessage=\"{}\"", className, error.what());
    // The exception object does not outlive the callback, so its class and message travel as text,
    // with code 0.
    EnqueueEvent({setBgException, 0, className + ": " + error.what()});
  });
  // Outside the guard, so the answer is the same even when logging or queueing failed.
  return true;
}

}  // namespace velmar
