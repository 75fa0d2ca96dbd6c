#include "platform/socket.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <utility>

#include "platform/message_loop.h"
#include "platform/name_lookup.h"
#include "platform/proxy_handshake.h"
#include "platform/tcp_stream.h"
#include "platform/tls_session.h"

namespace velmar {
namespace {

constexpr std::size_t kReadSize = 65'536;
// Then the loop's other work gets a turn, however fast the server sends.
constexpr int kMaxReadsPerTurn = 16;
// How long a delayed close waits for the peer to close its side.
constexpr std::int64_t kLingerMs = 2000;

// A host comes from a server list, and must not be able to add lines to a proxy request.
void CheckEndpoint(std::string_view role, const std::string& host, int port) {
  if (host.empty() || std::ranges::any_of(host, [](unsigned char c) { return c <= ' '; })) {
    throw ESocketException(fmt::format("Invalid {} address", role));
  }
  if (port < 1 || port > 65'535) throw ESocketException(fmt::format("Invalid {} port {}", role, port));
}

}  // namespace

// One connection, from Connect to its end. Any call to the listener may end it, or even start the next one, so whoever
// calls in holds a reference, and each step looks at Ended before it goes on.
class TSocket::TSession : public std::enable_shared_from_this<TSession> {
 public:
  TSession(TSocket& socket, const TSocketTarget& target)
      : m_Socket(socket), m_Options{target.bNoDelay, target.bKeepAlive} {
    CheckEndpoint("server", target.strHost, target.nPort);
    const bool direct = target.Proxy.Type == TProxyConnectionType::pcNone;
    m_strFirstHop = direct ? target.strHost : target.Proxy.strHost;
    m_nFirstHopPort = direct ? target.nPort : target.Proxy.nPort;
    if (!direct) {
      CheckEndpoint("proxy", m_strFirstHop, m_nFirstHopPort);
      m_Proxy.emplace(target.Proxy, target.strHost, target.nPort);
    }
    if (target.bTls) m_Tls.emplace(target.strCertificateName.empty() ? target.strHost : target.strCertificateName);
  }

  void Start() {
    SetState(TSocketState::wsConnecting);
    if (Ended()) return;
    std::ranges::move(LookupAddresses(m_strFirstHop), std::back_inserter(m_qAddresses));
    ConnectToNextAddress(c_nSocketHostNotFound);
  }

  // Returns why the bytes were not taken, or 0.
  TSocketError Send(TByteSpan data) {
    if (!ReachedServer() || m_bClosing) return c_nSocketNotConnected;
    if (m_Phase == TPhase::Handshaking) {
      m_EarlyOutput.insert(m_EarlyOutput.end(), data.begin(), data.end());
      return 0;
    }
    if (m_Tls) {
      m_Tls->Write(data);
      if (m_Tls->Failed()) return c_nSocketConnectionAborted;
    } else {
      m_Stream->Output().insert(m_Stream->Output().end(), data.begin(), data.end());
    }
    Flush();
    return m_Stream->Error();
  }

  void CloseDelayed() {
    if (m_Phase != TPhase::Open && m_EarlyOutput.empty()) return Close(0);
    m_bClosing = true;
    ContinueClosing();
  }

  void Close(TSocketError error) {
    if (Ended()) return;
    End(error);
    Listener().OnSessionClosed(error);
  }

  void PauseReading(bool paused) {
    if (std::exchange(m_bReadPaused, paused) == paused || m_Phase == TPhase::Connecting || !m_Watch) return;
    m_Watch->Want({.Read = !paused, .Write = m_bWantsWrite});
  }

 private:
  enum class TPhase : std::uint8_t { Connecting, Tunnelling, Handshaking, Open, Ended };

  ISocketNotifiable& Listener() const { return m_Socket.m_Listener; }
  bool Ended() const { return m_Phase == TPhase::Ended; }
  bool ReachedServer() const { return m_Phase == TPhase::Handshaking || m_Phase == TPhase::Open; }

  void SetState(TSocketState state) { Listener().OnChangeState(std::exchange(m_Socket.m_State, state), state); }

  void End(TSocketError error) {
    m_Phase = TPhase::Ended;
    m_LingerTimer.Stop();
    if (std::exchange(m_bDescriptorTold, false)) Listener().OnSessionDescriptor(-1);
    m_Watch.reset();
    m_Stream.reset();
    m_Socket.m_nLastError = error;
    if (m_Tls) m_Socket.m_strTlsError = m_Tls->ErrorText();
    m_Socket.m_Session.reset();
    SetState(TSocketState::wsClosed);
  }

  void FailToConnect(TSocketError error) {
    if (Ended()) return;
    End(error);
    Listener().OnSessionConnected(error);
  }

  void Serve(const auto& work) {
    const auto self = shared_from_this();
    try {
      work();
    } catch (const std::exception& error) {
      if (Listener().OnBgException(error)) Close(c_nSocketConnectionAborted);
    }
  }

  void OnReady(TSocketReadiness ready) {
    if (m_Phase == TPhase::Connecting) return FinishConnect();
    if (ready.Write) Flush();
    if (ready.Read && m_Phase == TPhase::Open) Listener().OnReadable();
    if (ready.Read) ReadAvailable();
    ContinueClosing();
  }

  void ConnectToNextAddress(TSocketError lastError) {
    m_Watch.reset();
    while (!m_qAddresses.empty()) {
      m_Socket.m_strPeerAddress = std::move(m_qAddresses.front());
      m_qAddresses.pop_front();
      m_Stream.emplace(m_Socket.m_strPeerAddress, m_nFirstHopPort, m_Options);
      lastError = m_Stream->Error();
      if (lastError != 0) continue;
      m_Watch.emplace(m_Stream->Descriptor(), TSocketReadiness{.Write = true},
                      [this](TSocketReadiness ready) { Serve([&] { OnReady(ready); }); });
      return;
    }
    FailToConnect(lastError);
  }

  void FinishConnect() {
    m_Stream->FinishConnect();
    if (m_Stream->Error() != 0) return ConnectToNextAddress(m_Stream->Error());
    if (!m_Proxy) return EnterConnected();
    m_Phase = TPhase::Tunnelling;
    m_Proxy->Start(m_Stream->Output());
    Flush();
  }

  void EnterConnected() {
    m_Phase = m_Tls ? TPhase::Handshaking : TPhase::Open;
    m_bDescriptorTold = true;
    Listener().OnSessionDescriptor(m_Stream->Descriptor());
    if (m_Tls) m_Tls->Handshake();  // only writes our greeting
    Flush();
    SetState(TSocketState::wsConnected);
    if (!Ended()) Listener().OnSessionConnected(0);
  }

  // After a read, mostly, nothing waits to be sent: the stream is then not asked.
  void Flush() {
    if (m_Tls) m_Tls->TakeOutput(m_Stream->Output());
    if (!m_Stream->HasOutput() && !m_bWantsWrite) return;
    m_Socket.m_nWriteCount += static_cast<std::int64_t>(m_Stream->Flush());
    const bool wantsWrite = m_Stream->HasOutput();
    if (std::exchange(m_bWantsWrite, wantsWrite) != wantsWrite) {
      m_Watch->Want({.Read = !m_bReadPaused, .Write = wantsWrite});
    }
  }

  // The records of a TLS session are read into its own buffer, behind what it has kept, and not copied there.
  void ReadAvailable() {
    for (int reads = 0; reads < kMaxReadsPerTurn && !Ended() && !m_bReadPaused; ++reads) {
      const bool records = m_Tls && m_Phase != TPhase::Tunnelling;
      const std::span<std::uint8_t> room = records ? m_Tls->ReceiveRoom(kReadSize) : std::span(m_Buffer);
      const std::size_t count = m_Stream->Read(room);
      if (m_Stream->AtEnd()) return HandlePeerGone(m_Stream->Error());
      m_Socket.m_nReadCount += static_cast<std::int64_t>(count);
      if (count > 0 && records) {
        m_Tls->Received(count);
        HandleRecords();
      } else if (count > 0) {
        HandleInput(room.first(count));
      }
      if (count < room.size()) return;
    }
  }

  void HandlePeerGone(TSocketError error) {
    const TSocketError interruption = error != 0 ? error : c_nSocketConnectionAborted;
    if (m_Phase == TPhase::Tunnelling) return FailTunnel(interruption, "The proxy closed the connection");
    if (m_Phase == TPhase::Handshaking) return FailHandshake(interruption);
    // Output that never left is a loss, which an orderly close would hide.
    Close(m_Stream->HasOutput() ? interruption : error);
  }

  void HandleInput(TByteSpan input) {
    if (m_Phase == TPhase::Tunnelling) return ContinueTunnel(input);
    if (!m_Tls) return Listener().OnDataReceived(input);
    m_Tls->Receive(input);
    HandleRecords();
  }

  // The TLS session has received more.
  void HandleRecords() {
    if (m_Phase == TPhase::Handshaking) ContinueHandshake();
    if (m_Phase == TPhase::Open) DeliverDecrypted();
  }

  void ContinueTunnel(TByteSpan input) {
    const TBytes fromServer = m_Proxy->Receive(input, m_Stream->Output());
    Flush();
    if (!m_Proxy->Finished()) return;
    if (m_Proxy->IsHttp()) m_Socket.m_strTunnelResponse = m_Proxy->Response();
    if (m_Proxy->Error() != 0) return FailTunnel(m_Proxy->Error(), m_Proxy->Response());
    if (m_Proxy->IsHttp()) Listener().OnHttpTunnelConnected(0);
    if (!Ended()) EnterConnected();
    if (!Ended() && !fromServer.empty()) HandleInput(fromServer);
  }

  void FailTunnel(TSocketError error, const std::string& reason) {
    if (m_Proxy->IsHttp()) {
      Listener().OnHttpTunnelError(static_cast<std::uint16_t>(m_Proxy->HttpStatus()), reason);
      if (!Ended()) Listener().OnHttpTunnelConnected(error);
    } else {
      Listener().OnDebugDisplay(reason);
    }
    FailToConnect(error);
  }

  TCertificate ServerCertificate() const { return m_Tls->Chain().empty() ? TCertificate() : m_Tls->Chain().front(); }

  void ContinueHandshake() {
    const bool verified = m_Tls->Handshake();
    Flush();
    if (!verified && !m_Tls->Failed() && !m_Tls->ClosedByPeer()) return;

    m_Socket.m_lstCertificates = m_Tls->Chain();
    const bool accepted = !m_Tls->Chain().empty() && Listener().OnSslVerifyPeer(ServerCertificate());
    if (Ended()) return;
    if (!verified || !accepted) return FailHandshake(c_nSocketConnectionAborted);

    m_Phase = TPhase::Open;
    m_Tls->Write(std::exchange(m_EarlyOutput, {}));
    Flush();
    Listener().OnDebugDisplay("TLS established: " + m_Tls->Description());
    if (!Ended()) Listener().OnSslHandshakeDone(0, ServerCertificate());
  }

  void FailHandshake(TSocketError error) {
    Listener().OnSslHandshakeDone(error, ServerCertificate());
    Close(error);
  }

  // A read that leaves room in the buffer has taken all there was, and the next would give nothing.
  void DeliverDecrypted() {
    for (std::size_t count = m_Buffer.size(); count == m_Buffer.size();) {
      count = m_Tls->Read(m_Buffer);
      if (count > 0) Listener().OnDataReceived(TByteSpan(m_Buffer).first(count));
      if (Ended()) return;
    }
    Flush();  // reading may have produced an alert or a key update
    if (m_Tls->Failed()) return Close(c_nSocketConnectionAborted);
    if (m_Tls->ClosedByPeer()) HandlePeerGone(0);
  }

  // Closing a descriptor while input still arrives resets the connection, which discards what the system has not yet
  // delivered. So, unless all of it is known to have arrived, the peer gets a moment to close first.
  void ContinueClosing() {
    if (!m_bClosing || m_bLingering || m_Phase != TPhase::Open) return;
    if (m_Tls && !std::exchange(m_bTlsShutDown, true)) {
      m_Tls->Shutdown();
      Flush();
    }
    if (m_Stream->HasOutput()) return;
    if (m_Stream->Error() != 0 || m_Stream->AllAcknowledged()) return Close(m_Stream->Error());
    m_Stream->EndOutput();
    m_bLingering = true;
    m_LingerTimer.Start(kLingerMs);
  }

  TSocket& m_Socket;
  const TTcpStream::TOptions m_Options;
  std::string m_strFirstHop;
  int m_nFirstHopPort = 0;
  std::deque<std::string> m_qAddresses;  // not yet tried

  TPhase m_Phase = TPhase::Connecting;
  bool m_bWantsWrite = true;
  bool m_bDescriptorTold = false;  // the listener was told the socket's descriptor, and not yet that it goes
  bool m_bReadPaused = false;
  bool m_bClosing = false;
  bool m_bTlsShutDown = false;
  bool m_bLingering = false;

  std::optional<TProxyHandshake> m_Proxy;
  std::optional<TTlsSession> m_Tls;
  std::optional<TTcpStream> m_Stream;
  std::optional<TSocketWatch> m_Watch;  // after the stream, so that it goes first
  TLoopTimer m_LingerTimer{[this] { Serve([this] { Close(0); }); }};
  TBytes m_EarlyOutput;  // sent during the TLS handshake
  std::array<std::uint8_t, kReadSize> m_Buffer;
};

TSocket::TSocket(ISocketNotifiable& listener) : m_Listener(listener) {}

TSocket::~TSocket() = default;

void TSocket::Connect(const TSocketTarget& target) {
  if (m_Session) throw ESocketException("The socket is already in use");
  const auto session = m_Session = std::make_shared<TSession>(*this, target);
  m_nLastError = 0;
  m_strPeerAddress.clear();
  m_strTunnelResponse.clear();
  m_strTlsError.clear();
  m_lstCertificates.clear();
  m_nReadCount = 0;
  m_nWriteCount = 0;
  session->Start();
}

std::size_t TSocket::Send(TByteSpan data) {
  const TSocketError error = m_Session ? m_Session->Send(data) : c_nSocketNotConnected;
  if (error == 0) return data.size();
  m_nLastError = error;
  m_Listener.OnError();
  return 0;
}

void TSocket::CloseDelayed() {
  if (const auto session = m_Session) session->CloseDelayed();
}

void TSocket::Abort() {
  if (const auto session = m_Session) session->Close(0);
}

void TSocket::PauseReading(bool paused) {
  if (m_Session) m_Session->PauseReading(paused);
}

}  // namespace velmar
