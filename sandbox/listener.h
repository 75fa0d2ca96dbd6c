// Listens on a free port of 127.0.0.1 and hands over each connection, on a thread of its own, once it is ready.
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

#include "sandbox/authority.h"
#include "sandbox/connection.h"

namespace velmar::sandbox {

class TListener {
 public:
  using THandler = std::function<void(const std::shared_ptr<TConnection>&)>;

  // With an identity it speaks TLS, and connections whose handshake fails are not handed over.
  TListener(TFrameRule rule, const std::optional<TIdentity>& identity, THandler handler);
  // Drops every connection and waits for the handlers.
  ~TListener();

  int Port() const { return m_nPort; }
  // All that were ever accepted, those whose TLS handshake failed among them.
  int ConnectionCount() const;
  // Throws EWireError when fewer have come within the patience.
  void WaitForConnections(int count) const;
  // Waits for handshakes that failed because the client did not trust our certificate; throws like the above.
  void WaitForCertificateRefusals(int count) const;

 private:
  struct TAccepted {
    std::weak_ptr<TConnection> Connection;
    std::jthread Thread;
  };

  void AcceptAll();
  void WaitFor(const int& counter, int count, std::string_view what) const;
  void CountCertificateRefusal();

  const TFrameRule m_Rule;
  const std::shared_ptr<ssl_ctx_st> m_TlsContext;
  const THandler m_Handler;
  int m_nDescriptor = -1;
  int m_nPort = 0;
  mutable std::mutex m_csConnections;
  mutable std::condition_variable m_Accepted;
  int m_nConnections = 0;
  int m_nCertificateRefusals = 0;
  std::list<TAccepted> m_lstAccepted;
  std::jthread m_Acceptor;
};

}  // namespace velmar::sandbox
