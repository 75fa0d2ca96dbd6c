// A TCP client, optionally with TLS and through a proxy, driven by the message loop of the one thread that uses it.
// A connection's socket thread holds one for each session.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/proxy.h"
#include "platform/socket_types.h"

namespace velmar {

struct TSocketTarget {
  std::string strHost;  // a name or an IP address; with TLS, what the certificate must be issued to
  int nPort = 0;
  bool bTls = false;
  bool bNoDelay = false;
  bool bKeepAlive = true;  // at the system's intervals
  TProxy Proxy;
  std::string strCertificateName;  // takes the place of strHost in the TLS handshake, when given
};

// Every session ends with exactly one of OnSessionConnected with an error and OnSessionClosed, and a session that has
// ended says nothing more. A handler may call any member of the socket, but must not destroy it.
class ISocketNotifiable {
 public:
  // The server is reached, through the proxy if there is one, or cannot be. The TLS handshake follows.
  virtual void OnSessionConnected(TSocketError error) = 0;
  // The error is 0 when either side closed in good order, and after Abort.
  virtual void OnSessionClosed(TSocketError error) = 0;
  // Up to 65,536 bytes, valid during the call.
  virtual void OnDataReceived(TByteSpan data) = 0;
  // The open session has something to read, which OnDataReceived brings once it has been read (and decrypted): a
  // listener that hands what it receives to another thread may wake that one meanwhile. It must not throw.
  virtual void OnReadable() {}
  // The descriptor of the session's socket as the session is reached, for a listener that has other threads sleep on
  // it as well, and -1 just before the socket is closed. A session dropped with its socket (a new Connect, or the
  // socket's destruction) says nothing. It must not throw.
  virtual void OnSessionDescriptor(int /*descriptor*/) {}

  virtual void OnChangeState(TSocketState /*oldState*/, TSocketState /*newState*/) {}
  // A Send failed; LastError says why.
  virtual void OnError() {}
  // The check of the server's certificate is over. False refuses it; true cannot save one that failed the check.
  virtual bool OnSslVerifyPeer(const TCertificate& /*certificate*/) { return true; }
  // After an error the session closes. The certificate is blank when the server showed none.
  virtual void OnSslHandshakeDone(TSocketError /*error*/, const TCertificate& /*certificate*/) {}
  // `status` is 0 when the answer was not HTTP.
  virtual void OnHttpTunnelError(std::uint16_t /*status*/, const std::string& /*message*/) {}
  virtual void OnHttpTunnelConnected(TSocketError /*error*/) {}
  virtual void OnDebugDisplay(const std::string& /*message*/) {}
  // An exception, a handler's included, while the loop was serving the socket. True aborts the session.
  virtual bool OnBgException(const std::exception& /*error*/) { return true; }

 protected:
  ~ISocketNotifiable() = default;
};

class TSocket {
 public:
  explicit TSocket(ISocketNotifiable& listener);
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  // Drops an open session without a word to the listener.
  ~TSocket();

  // Blocks only for the name lookup, then tries each address in turn; a failure may be reported before it returns.
  // Throws ESocketException when the socket is not closed or the target is malformed.
  void Connect(const TSocketTarget& target);
  // Takes all the bytes and returns their count; what cannot leave yet, or precedes the end of the TLS handshake, is
  // kept. Returns 0 when the session cannot send.
  std::size_t Send(TByteSpan data);
  // Closes once everything sent has left.
  void CloseDelayed();
  // Closes now and drops unsent output. OnSessionClosed comes before it returns.
  void Abort();
  // While paused, nothing more is read, and the peer's data waits in the system until its window is full. For the
  // current session; a new one starts unpaused.
  void PauseReading(bool paused);

  TSocketState State() const { return m_State; }

  // These describe the current session or, once it has ended, the last.
  TSocketError LastError() const { return m_nLastError; }
  // The numeric address of the server, or of the proxy if there is one.
  const std::string& PeerAddress() const { return m_strPeerAddress; }
  const std::string& HttpTunnelResponse() const { return m_strTunnelResponse; }
  // OpenSSL's texts, joined by CR LF.
  const std::string& TlsErrorText() const { return m_strTlsError; }
  // The server's own certificate first.
  const std::vector<TCertificate>& CertificateChain() const { return m_lstCertificates; }
  // Bytes on the wire. Any thread may ask.
  std::int64_t ReadCount() const { return m_nReadCount; }
  std::int64_t WriteCount() const { return m_nWriteCount; }

 private:
  class TSession;

  ISocketNotifiable& m_Listener;
  std::shared_ptr<TSession> m_Session;
  TSocketState m_State = TSocketState::wsClosed;
  TSocketError m_nLastError = 0;
  std::string m_strPeerAddress;
  std::string m_strTunnelResponse;
  std::string m_strTlsError;
  std::vector<TCertificate> m_lstCertificates;
  std::atomic<std::int64_t> m_nReadCount = 0;
  std::atomic<std::int64_t> m_nWriteCount = 0;
};

}  // namespace velmar
