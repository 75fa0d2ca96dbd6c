// A loopback HTTPS server that answers each request through a function and remembers what it was asked.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/https.h"
#include "support/loopback_server.h"

namespace velmar {

struct TSeenHttpRequest {
  std::string strMethod;
  std::string strPath;  // with the query
  std::vector<THttpHeader> Headers;
  std::string strBody;
};

struct THttpAnswer {
  int nStatus = 200;
  std::string strBody;
  std::vector<THttpHeader> Headers;
};

// Reads one request; nothing when the connection ends before its head does.
std::optional<TSeenHttpRequest> ReadHttpRequest(TLoopbackPeer& peer);

class THttpsServer {
 public:
  // The handler runs on the server's threads.
  using THandler = std::function<THttpAnswer(const TSeenHttpRequest&)>;

  THttpsServer(const TTestIdentity& identity, THandler handler);

  int Port() const { return m_Server.Port(); }
  std::string Url(std::string_view path = "/") const;
  // A request is listed before it is answered.
  std::vector<TSeenHttpRequest> Requests() const;

 private:
  void Serve(TLoopbackPeer& peer);

  const THandler m_Handler;
  mutable std::mutex m_Lock;
  std::vector<TSeenHttpRequest> m_lstRequests;
  TLoopbackServer m_Server;
};

}  // namespace velmar
