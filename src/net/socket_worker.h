// The body of a socket thread: it owns the socket, executes the queued commands and sends, and turns what the socket
// reports into queued events and data. It exists only on that thread.
#pragma once

#include "net/socket_thread.h"
#include "platform/socket.h"

namespace velmar {

class TSocketThread::TWorker final : private ISocketNotifiable {
 public:
  explicit TWorker(TSocketThread& owner) : m_Owner(owner), m_Log(owner.m_Log) {}

  void Execute();
  void PauseReading(bool paused);

 private:
  void ProcessCommands();
  void ExecuteConnect(const TSocketCommand& command);
  void ExecuteDisconnect();
  void ExecuteAbort();
  void ClearFlags();
  void SetEndpoint(const std::string& address, const std::string& port);
  void DrainOutboundQueue();
  // False once a send has failed, which ends the session.
  bool SendItem(const TSocketSendItem& item);
  void EnqueueEvent(TSocketEvent event);

  void OnSessionConnected(TSocketError error) override;
  void OnSessionClosed(TSocketError error) override;
  void OnDataReceived(TByteSpan data) override;
  void OnReadable() override;
  void OnSessionDescriptor(int descriptor) override;
  // No longer has the client's thread and the loops further on sleep on the session's socket, when they did.
  void ForgetLiveSocket();
  void OnChangeState(TSocketState oldState, TSocketState newState) override;
  void OnError() override;
  bool OnSslVerifyPeer(const TCertificate& certificate) override;
  // Logs the verdict on the peer; `info` receives the first verify error of the chain.
  bool RecordPeerVerdict(const TCertificate& certificate, std::string& info);
  void OnSslHandshakeDone(TSocketError error, const TCertificate& certificate) override;
  void OnHttpTunnelError(std::uint16_t status, const std::string& message) override;
  void OnHttpTunnelConnected(TSocketError error) override;
  void OnDebugDisplay(const std::string& message) override;
  bool OnBgException(const std::exception& error) override;

  TSocketThread& m_Owner;
  const TConnectionLog& m_Log;
  std::optional<TSocket> m_Socket;  // a new one for each session
  bool m_bClosedByClient = false;
  // The socket that the client's thread and the loops further on sleep on for live data (WatchLiveDataSocket); -1 while
  // none.
  int m_nLiveSocket = -1;
  TDiscardCounter m_DiscardedOutboundByEpoch;
  TDiscardCounter m_DiscardedCommandByEpoch;
};

}  // namespace velmar
