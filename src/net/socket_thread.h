// The thread that owns the socket of one server connection and does nothing but socket work. Its client thread
// creates it, drives it through a command and a send queue, and hears from it through an event and a receive queue.
// The public members may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/message_queue.h"
#include "net/connection_log.h"
#include "net/socket_types.h"
#include "platform/locks.h"
#include "platform/thread.h"

namespace velmar {

class TReceiverAddress;

inline constexpr std::int64_t c_nInboundPauseBytes = 16 << 20;
inline constexpr std::int64_t c_nInboundResumeBytes = 8 << 20;

class TSocketThread {
 public:
  // The owner is woken with WM_SOCKET_THREAD_RECV and WM_SOCKET_THREAD_EVENT.
  TSocketThread(TThreadID owner, BrivantoServiceType service, int clientIndex);
  ~TSocketThread();

  void Start() { m_Thread.Start(); }
  void WaitStart() { m_evReady.Wait(); }
  void Release() { m_Thread.Terminate(); }
  void WaitFor() { m_Thread.WaitFor(); }
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }
  // Its loop looks at the socket without blocking while an answer is awaited (ExpectAnswer).
  void SetAwakeForAnswers() { m_Thread.Loop().SetAwakeForAnswers(true, TAnswerWay::OutAndBack); }
  // What it receives is live data (ExpectLiveData): the owner, and the loops further on their way, are woken as soon
  // as the socket is readable.
  void SetCarriesLiveData() { m_bCarriesLiveData = true; }

  // The bytes are copied, and go out on the current session or not at all. `now` is a reading of GetNanoTickCount
  // that the caller has taken for the send (0: read it here).
  void EnqueueSend(TByteSpan data, std::int64_t now = 0);
  void EnqueueCommand(TSocketCommand command);

  // Once the received data waiting for the client thread reach c_nInboundPauseBytes, the socket thread stops reading
  // until the client has taken them down to c_nInboundResumeBytes: a server faster than its client then waits, its
  // data held back by the connection itself, and none is lost.
  std::optional<TSocketRecvItem> DequeueRecvItem();
  // Wakes the owner again when items remain, and says whether they do.
  bool ResendRecvItem();
  std::optional<TSocketEvent> DequeueEvent();

  // Rises with every connect and every close.
  std::int64_t GetEpoch() const { return m_nEpoch; }
  // True for the current session, and for one that the server has just closed: its last words still count.
  bool IsRecvEpochValid(std::int64_t epoch) const { return epoch == m_nEpoch || epoch == m_nEpochClosedByServer; }

  bool IsConnected() const { return m_bConnected; }
  bool IsConnecting() const { return m_bConnecting; }
  bool IsTransportReady() const { return m_bConnected && m_bTransportReady; }
  // The owner has accepted the connection, with its handshake if there is one.
  void SetTransportReady() { m_bTransportReady = true; }
  std::string GetSocketStateStr() const;

  // Of the current or the last session.
  std::string GetAddr() const;
  std::string GetPort() const;
  std::int64_t GetReadCount() const { return m_nReadCount; }

 private:
  class TWorker;

  // `now` is a reading of GetNanoTickCount that the caller has taken.
  void EmitQueueBacklogMetrics(std::int64_t now);
  void ResumeReading();

  const BrivantoServiceType m_nstService;
  const int m_nClientIndex;
  const TConnectionLog m_Log;

  std::atomic<std::int64_t> m_nEpoch = 0;
  std::atomic<std::int64_t> m_nEpochClosedByServer = -1;
  std::atomic<bool> m_bConnected = false;
  std::atomic<bool> m_bConnecting = false;
  std::atomic<bool> m_bTransportReady = false;
  std::atomic<std::int64_t> m_nReadCount = 0;
  std::atomic<std::int64_t> m_nLastQueueBacklogMetricLog = 0;
  std::atomic<std::int64_t> m_nInboundBytes = 0;
  std::atomic<bool> m_bReadPaused = false;
  std::atomic<bool> m_bCarriesLiveData = false;
  TWorker* m_pWorker = nullptr;                                   // on the socket thread, while it runs
  const std::unique_ptr<const TReceiverAddress> m_pOwnerAddress;  // looked up once, for ExpectLiveData
  TEvent m_evReady;

  mutable std::mutex m_csInfo;
  std::string m_strAddr;
  std::string m_strPort;

  // Ahead of the queues, two of which need its id; the destructor stops it first.
  TThread m_Thread;
  TMessageQueueHandler<TSocketRecvItem> m_qInbound;
  TMessageQueueHandler<TSocketEvent> m_qEvents;
  TMessageQueueHandler<TSocketSendItem> m_qOutbound;
  TMessageQueueHandler<TSocketCommand> m_qCommands;
};

}  // namespace velmar
