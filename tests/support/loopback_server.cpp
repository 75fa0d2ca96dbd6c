/*
 * Runs a blocking script against each accepted loopback connection, over plain TCP or TLS. The
 * server's constructor binds and listens, then an acceptor thread gives each connection a peer and
 * a thread that does any handshake, runs the script and finishes the connection. A peer moves its
 * bytes through OpenSSL once it has a TLS session, and straight through the socket otherwise. The
 * connection list belongs to the acceptor until the destructor has joined it, so it needs no lock.
 */
#include "support/loopback_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace velmar {
namespace {

sockaddr_in LoopbackAddress(int port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

int NewSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Port 0 lets the kernel choose, and getsockname tells what it chose. The socket is bound but does
// not listen yet.
int BindToFreePort(int& port) {
  const int descriptor = NewSocket();
  sockaddr_in address = LoopbackAddress(0);
  socklen_t size = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (bind(descriptor, generic, size) != 0 || getsockname(descriptor, generic, &size) != 0) {
    throw std::runtime_error("No free loopback port");
  }
  port = ntohs(address.sin_port);
  return descriptor;
}

// For this thread and those that it starts only, so that a SIGPIPE from the library still fails the test.
void BlockSigPipe() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

TLoopbackPeer::TLoopbackPeer(int descriptor) : m_nDescriptor(descriptor), m_Ssl(nullptr, SSL_free) {
  const int on = 1;
  setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TLoopbackPeer::~TLoopbackPeer() { close(m_nDescriptor); }

std::unique_ptr<TLoopbackPeer> TLoopbackPeer::ConnectTo(int port) {
  // The peer owns the descriptor before connect, so a refused connection also closes it.
  auto peer = std::make_unique<TLoopbackPeer>(NewSocket());
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(peer->m_nDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return nullptr;
  return peer;
}

std::string TLoopbackPeer::ReadSome(std::size_t most) {
  // ReadToEnd asks for npos bytes: the cap keeps that from being allocated, and the size within
  // SSL_read's int.
  std::string bytes(std::min<std::size_t>(most, 65'536), '\0');
  const ssize_t count = m_Ssl ? SSL_read(m_Ssl.get(), bytes.data(), static_cast<int>(bytes.size()))
                              : TEMP_FAILURE_RETRY(recv(m_nDescriptor, bytes.data(), bytes.size(), 0));
  // An error reads as the end: -1 gives an empty string, at which Read and ReadThrough stop.
  bytes.resize(std::max<ssize_t>(count, 0));
  return bytes;
}

std::string TLoopbackPeer::Read(std::size_t count) {
  std::string bytes;
  while (bytes.size() < count) {
    const std::string piece = ReadSome(count - bytes.size());
    if (piece.empty()) break;
    bytes += piece;
  }
  return bytes;
}

std::string TLoopbackPeer::ReadThrough(std::string_view end) {
  std::string bytes;
  while (!bytes.ends_with(end)) {
    // One byte at a time, so that what follows `end` stays unread: up to "\n", "ab\ncd" leaves
    // "cd" for the next read.
    const std::string piece = ReadSome(1);
    if (piece.empty()) break;
    bytes += piece;
  }
  return bytes;
}

bool TLoopbackPeer::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = m_Ssl ? SSL_write(m_Ssl.get(), bytes.data(), static_cast<int>(bytes.size()))
                                : TEMP_FAILURE_RETRY(send(m_nDescriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (count <= 0) return false;
    bytes.remove_prefix(count);
  }
  return true;
}

// Dissolving the association resets the connection but keeps the descriptor, which the server may still shut down.
void TLoopbackPeer::Reset() {
  const sockaddr none{.sa_family = AF_UNSPEC};
  m_bReset = connect(m_nDescriptor, &none, sizeof none) == 0;
}

void TLoopbackPeer::RelayWith(TLoopbackPeer& other) {
  const auto copy = [](TLoopbackPeer& from, TLoopbackPeer& to) {
    std::string bytes;
    do {
      bytes = from.ReadSome();
    } while (!bytes.empty() && to.Write(bytes));
    // Wakes the opposite copy, which reads from `to`, so that one end closing ends both directions
    // and `back` can be joined.
    shutdown(to.m_nDescriptor, SHUT_RDWR);
  };
  const std::jthread back([&] { copy(other, *this); });
  copy(*this, other);
}

bool TLoopbackPeer::AcceptTls(SSL_CTX* context) {
  m_Ssl.reset(SSL_new(context));
  return SSL_set_fd(m_Ssl.get(), m_nDescriptor) && SSL_accept(m_Ssl.get()) == 1;
}

void TLoopbackPeer::Finish() {
  if (m_bReset) return;
  if (m_Ssl) SSL_shutdown(m_Ssl.get());
  shutdown(m_nDescriptor, SHUT_WR);
}

TLoopbackServer::TLoopbackServer(TScript script, const std::optional<TTestIdentity>& identity)
    : m_Script(std::move(script)), m_TlsContext(identity ? sandbox::NewServerContext(*identity) : nullptr) {
  m_nListener = BindToFreePort(m_nPort);
  // Listening before the acceptor starts lets a client connect as soon as the constructor returns;
  // the backlog holds it.
  listen(m_nListener, SOMAXCONN);
  m_Acceptor = std::jthread([this] { AcceptAll(); });
}

TLoopbackServer::~TLoopbackServer() {
  // Wakes the blocked accept4, which ends the acceptor's loop. The descriptor is closed only after
  // the join, so its number cannot be reused under that call.
  shutdown(m_nListener, SHUT_RDWR);
  m_Acceptor.join();
  close(m_nListener);
  for (const TConnection& connection : m_lstConnections) shutdown(connection.Peer->m_nDescriptor, SHUT_RDWR);
  // Each entry joins its thread before it frees the peer, because members are destroyed in reverse
  // order.
  m_lstConnections.clear();
}

void TLoopbackServer::AcceptAll() {
  BlockSigPipe();
  for (int descriptor; (descriptor = TEMP_FAILURE_RETRY(accept4(m_nListener, nullptr, nullptr, SOCK_CLOEXEC))) >= 0;) {
    ++m_nConnections;
    TConnection& connection = m_lstConnections.emplace_back(std::make_unique<TLoopbackPeer>(descriptor));
    connection.Thread = std::jthread([this, &peer = *connection.Peer] {
      if (!m_TlsContext || peer.AcceptTls(m_TlsContext.get())) m_Script(peer);
      peer.Finish();
    });
  }
}

// The port is bound without listening, so connections are refused. m_nPort must stay declared
// before m_Holder, or its initializer would overwrite the port with 0.
TClosedPort::TClosedPort() : m_Holder(BindToFreePort(m_nPort)) {}

}  // namespace velmar
