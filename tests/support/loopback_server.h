// A TCP or TLS server on 127.0.0.1 that runs a blocking script, on a thread of its own, for each connection:
//
//   TLoopbackServer server([](TLoopbackPeer& peer) { peer.Write("re: " + peer.Read(4)); }, authority.Issue());
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "support/test_authority.h"

struct ssl_ctx_st;
struct ssl_st;

namespace velmar {

// One end of a blocking connection.
class TLoopbackPeer {
 public:
  explicit TLoopbackPeer(int descriptor);
  ~TLoopbackPeer();
  // Null when nothing listens there.
  static std::unique_ptr<TLoopbackPeer> ConnectTo(int port);

  // At least one byte, unless the connection has ended.
  std::string ReadSome(std::size_t most = 65'536);
  // These give less than was asked for only when the connection ends first.
  std::string Read(std::size_t count);
  std::string ReadThrough(std::string_view end);
  std::string ReadToEnd() { return Read(std::string::npos); }
  bool Write(std::string_view bytes);

  // Ends the connection with a reset instead of an orderly close.
  void Reset();
  // Copies both ways between two plain connections until both have ended.
  void RelayWith(TLoopbackPeer& other);

 private:
  friend class TLoopbackServer;

  bool AcceptTls(ssl_ctx_st* context);
  void Finish();

  const int m_nDescriptor;
  std::unique_ptr<ssl_st, void (*)(ssl_st*)> m_Ssl;
  bool m_bReset = false;
};

class TLoopbackServer {
 public:
  using TScript = std::function<void(TLoopbackPeer&)>;

  // With an identity, the script runs after a successful TLS handshake. The connection closes when the script returns.
  explicit TLoopbackServer(TScript script, const std::optional<TTestIdentity>& identity = std::nullopt);
  // Ends every connection, which wakes a script that is reading or writing, and waits for the scripts.
  ~TLoopbackServer();

  int Port() const { return m_nPort; }
  int ConnectionCount() const { return m_nConnections; }

 private:
  struct TConnection {
    std::unique_ptr<TLoopbackPeer> Peer;
    std::jthread Thread;
  };

  void AcceptAll();

  const TScript m_Script;
  std::shared_ptr<ssl_ctx_st> m_TlsContext;
  int m_nListener = -1;
  int m_nPort = 0;
  std::atomic<int> m_nConnections = 0;
  std::list<TConnection> m_lstConnections;
  std::jthread m_Acceptor;
};

// A port of 127.0.0.1 that refuses connections, and that nobody else can take while this object lives.
class TClosedPort {
 public:
  TClosedPort();
  int Port() const { return m_nPort; }

 private:
  int m_nPort = 0;
  TLoopbackPeer m_Holder;
};

}  // namespace velmar
