// A loopback HTTP CONNECT or SOCKS 5 proxy. Whatever host it is asked for, it connects to that port of 127.0.0.1.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/proxy.h"
#include "support/loopback_server.h"

namespace velmar {

class TProxyServer {
 public:
  // With a user, it demands these credentials.
  explicit TProxyServer(TProxyConnectionType type, std::string user = {}, std::string password = {});

  int Port() const { return m_Server.Port(); }
  // What a client needs to get through.
  TProxy Settings() const { return {m_Type, "127.0.0.1", Port(), m_strUser, m_strPassword}; }
  // The "host:port" of each request that passed the login.
  std::vector<std::string> Targets() const;

 private:
  void ServeHttp(TLoopbackPeer& client);
  void ServeSocks(TLoopbackPeer& client);
  bool SocksLogin(TLoopbackPeer& client) const;
  void Tunnel(TLoopbackPeer& client, const std::string& target, std::string_view success, std::string_view failure);

  const TProxyConnectionType m_Type;
  const std::string m_strUser;
  const std::string m_strPassword;
  mutable std::mutex m_Lock;
  std::vector<std::string> m_lstTargets;
  TLoopbackServer m_Server;
};

}  // namespace velmar
