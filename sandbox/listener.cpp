#include "sandbox/listener.h"

#include <netinet/in.h>
#include <unistd.h>

#include <fmt/format.h>

#include <system_error>

namespace velmar::sandbox {

TListener::TListener(TFrameRule rule, const std::optional<TIdentity>& identity, THandler handler)
    : m_Rule(rule),
      m_TlsContext(identity ? NewServerContext(*identity) : nullptr),
      m_Handler(std::move(handler)),
      m_nDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  if (bind(m_nDescriptor, generic, size) || listen(m_nDescriptor, SOMAXCONN) ||
      getsockname(m_nDescriptor, generic, &size)) {
    const int error = errno;
    close(m_nDescriptor);
    throw std::system_error(error, std::generic_category(), "Cannot listen on 127.0.0.1");
  }
  m_nPort = ntohs(address.sin_port);
  m_Acceptor = std::jthread([this] { AcceptAll(); });
}

TListener::~TListener() {
  shutdown(m_nDescriptor, SHUT_RDWR);
  m_Acceptor.join();
  close(m_nDescriptor);
  for (const TAccepted& accepted : m_lstAccepted) {
    if (const auto connection = accepted.Connection.lock()) connection->Drop();
  }
  m_lstAccepted.clear();
}

int TListener::ConnectionCount() const {
  const std::scoped_lock lock(m_csConnections);
  return m_nConnections;
}

void TListener::WaitForConnections(int count) const { WaitFor(m_nConnections, count, "connections"); }

void TListener::WaitForCertificateRefusals(int count) const {
  WaitFor(m_nCertificateRefusals, count, "refusals of the certificate");
}

void TListener::WaitFor(const int& counter, int count, std::string_view what) const {
  std::unique_lock lock(m_csConnections);
  if (m_Accepted.wait_for(lock, kPatience, [&] { return counter >= count; })) return;
  throw EWireError(fmt::format("Waited in vain for {} {} at port {}; {} came", count, what, m_nPort, counter));
}

void TListener::CountCertificateRefusal() {
  {
    const std::scoped_lock lock(m_csConnections);
    ++m_nCertificateRefusals;
  }
  m_Accepted.notify_all();
}

void TListener::AcceptAll() {
  for (;;) {
    const int descriptor = accept4(m_nDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
    if (descriptor < 0) return;
    {
      const std::scoped_lock lock(m_csConnections);
      ++m_nConnections;
    }
    m_Accepted.notify_all();
    m_lstAccepted.remove_if([](const TAccepted& accepted) { return accepted.Connection.expired(); });
    auto connection = std::make_shared<TConnection>(descriptor, m_Rule);
    m_lstAccepted.push_back({connection, std::jthread([this, connection] {
                               if (!m_TlsContext || connection->AcceptTls(m_TlsContext.get())) {
                                 return m_Handler(connection);
                               }
                               if (connection->PeerRefusedCertificate()) CountCertificateRefusal();
                             })});
  }
}

}  // namespace velmar::sandbox
