// The side of a socket thread that its client sees. The work itself is in socket_worker.cpp.

#include "net/socket_thread.h"

#include <fmt/format.h>

#include "net/socket_worker.h"
#include "platform/message_loop.h"
#include "platform/text.h"

namespace velmar {

// The queues are built after m_Thread because the outbound and command queues need its id. The
// inbound and event queues wake the owner instead. The lambda builds the worker on the socket
// thread, so the socket is created, used and destroyed there.
TSocketThread::TSocketThread(TThreadID owner, BrivantoServiceType service, int clientIndex)
    : m_nstService(service),
      m_nClientIndex(clientIndex),
      m_Log(service, clientIndex),
      m_pOwnerAddress(std::make_unique<const TReceiverAddress>(owner)),
      m_Thread(fmt::format("Velmar.TSocketThread.{}_{}", ServerTypeToStr(service), clientIndex),
               [this] { TWorker(*this).Execute(); }),
      m_qInbound(owner, WM_SOCKET_THREAD_RECV),
      m_qEvents(owner, WM_SOCKET_THREAD_EVENT),
      m_qOutbound(m_Thread.ThreadID(), WM_SOCKET_THREAD_SEND),
      m_qCommands(m_Thread.ThreadID(), WM_SOCKET_THREAD_COMMAND) {}

// The queues are declared after m_Thread and so are destroyed before it. The thread must have
// stopped by then, as the worker uses them until its loop ends.
TSocketThread::~TSocketThread() { m_Thread.Stop(); }

// The item carries the epoch of this moment. If it is queued at epoch 5 and a close raises the
// epoch to 6 before it is drained, SendItem drops it.
void TSocketThread::EnqueueSend(TByteSpan data, std::int64_t now) {
  if (data.empty()) {
    return AppendLogError("TSocketThread.EnqueueSend: Invalid data pData={} Len=0", BoolToStr(data.data() != nullptr));
  }
  if (now == 0) now = GetNanoTickCount();
  m_qOutbound.Send({TPooledBytes(data), GetEpoch(), now});
  EmitQueueBacklogMetrics(now);
}

void TSocketThread::EnqueueCommand(TSocketCommand command) {
  // The placeholder -1 is resolved here, at the time of the call, so that a late disconnect cannot
  // end a session opened after it. A connect keeps its 0, which ProcessCommands does not check.
  if (command.EndsSession() && command.nEpoch < 0) command.nEpoch = GetEpoch();
  m_Log("TSocketThread.EnqueueCommand: Command={} CmdEpoch={} CurrentEpoch={}",
        SocketCommandToString(command.CommandType), command.nEpoch, GetEpoch());
  m_qCommands.Send(std::move(command));
  EmitQueueBacklogMetrics(GetNanoTickCount());
}

std::optional<TSocketRecvItem> TSocketThread::DequeueRecvItem() {
  auto item = m_qInbound.Get();
  if (!item) return item;
  // The worker counts an item only after queueing it, so the total may dip below zero for a
  // moment. Reading paused at 16 MiB resumes once 8 MiB or less is left, and the exchange lets
  // just one side do it.
  const auto left = m_nInboundBytes -= static_cast<std::int64_t>(item->arData.size());
  if (left <= c_nInboundResumeBytes && m_bReadPaused.exchange(false)) ResumeReading();
  return item;
}

// A task of the socket thread's loop runs before the loop ends, while the worker is there.
void TSocketThread::ResumeReading() {
  // The socket may be touched only on its own thread, so the resume travels there as a task.
  PostTask(m_Thread.ThreadID(), [this] {
    if (m_pWorker) m_pWorker->PauseReading(false);
  });
}

bool TSocketThread::ResendRecvItem() { return m_qInbound.Resend(); }

std::optional<TSocketEvent> TSocketThread::DequeueEvent() { return m_qEvents.Get(); }

std::string TSocketThread::GetSocketStateStr() const {
  if (IsConnected()) return m_bTransportReady ? "wsTransportReady" : "wsConnected";
  return IsConnecting() ? "wsConnecting" : "wsClosed";
}

std::string TSocketThread::GetAddr() const {
  // A copy is returned under the lock, since the worker rewrites the string at a connect and again
  // once the peer's address is known.
  const std::lock_guard lock(m_csInfo);
  return m_strAddr;
}

std::string TSocketThread::GetPort() const {
  const std::lock_guard lock(m_csInfo);
  return m_strPort;
}

// Both threads come here. A lost update only repeats a line.
void TSocketThread::EmitQueueBacklogMetrics(std::int64_t now) {
  if (now - m_nLastQueueBacklogMetricLog < NanosPerSecond) return;
  m_nLastQueueBacklogMetricLog = now;
  m_Log("TSocketThread.EmitQueueBacklogMetrics: Inbound={} Events={} Outbound={} Commands={} Epoch={}",
        m_qInbound.Count(), m_qEvents.Count(), m_qOutbound.Count(), m_qCommands.Count(), GetEpoch());
}

}  // namespace velmar
