#include "sandbox/connection.h"

#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace velmar::sandbox {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// Emptying the thread's queue of errors costs as much when it is empty already, as it mostly is.
void ClearErrors() {
  if (ERR_peek_error() != 0) ERR_clear_error();
}

}  // namespace

TConnection::TConnection(int descriptor, TFrameRule rule)
    : m_nDescriptor(descriptor), m_Rule(rule), m_Ssl(nullptr, SSL_free) {
  const int on = 1;
  setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A client that stops reading must not hold a server up for ever.
  const timeval limit{.tv_sec = kPatience.count() / 1000};
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

TConnection::~TConnection() { close(m_nDescriptor); }

std::shared_ptr<TConnection> TConnection::ConnectTo(int port, TFrameRule rule, SSL_CTX* tls) {
  auto connection = std::make_shared<TConnection>(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), rule);
  const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (connect(connection->m_nDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      (tls && !connection->Handshake(tls, SSL_set_connect_state))) {
    throw EWireError(fmt::format("Cannot connect to port {}", port));
  }
  return connection;
}

bool TConnection::AcceptTls(SSL_CTX* context) { return Handshake(context, SSL_set_accept_state); }

// TLS works on memory buffers, so that no lock is held while waiting for bytes and no write raises SIGPIPE.
bool TConnection::Handshake(SSL_CTX* context, void (*setRole)(SSL*)) {
  std::unique_lock lock(m_Lock);
  m_Ssl.reset(SSL_new(context));
  SSL_set_bio(m_Ssl.get(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  setRole(m_Ssl.get());
  for (const TDeadline deadline = steady_clock::now() + kPatience;;) {
    ERR_clear_error();
    const int outcome = SSL_get_error(m_Ssl.get(), SSL_do_handshake(m_Ssl.get()));
    const bool bRefused = outcome == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_TLSV1_ALERT_UNKNOWN_CA;
    FlushTls();
    if (outcome != SSL_ERROR_WANT_READ) {
      m_bPeerRefusedCertificate = bRefused;
      return outcome == SSL_ERROR_NONE;
    }
    lock.unlock();
    const TByteSpan records = ReadSocket(deadline);
    if (records.empty()) return false;
    lock.lock();
    BIO_write(SSL_get_rbio(m_Ssl.get()), records.data(), static_cast<int>(records.size()));
  }
}

std::optional<TBytes> TConnection::Receive(milliseconds limit) {
  const TDeadline deadline = steady_clock::now() + limit;
  if (m_Ssl) Decrypt({});  // data may have come along with the handshake
  for (;;) {
    if (auto frame = CutFrame()) return frame;
    const TByteSpan bytes = ReadSocket(deadline);
    if (bytes.empty()) return std::nullopt;
    if (m_Ssl) {
      Decrypt(bytes);
    } else {
      Admit(bytes);
    }
  }
}

std::optional<TBytes> TConnection::CutFrame() {
  if (m_Received.empty()) return std::nullopt;
  if (m_Received[0] != kStx) throw EWireError("No STX at the start of " + ToHex(m_Received));
  const auto length = m_Received.size() < 2 ? std::nullopt : m_Rule(m_Received);
  if (!length) return std::nullopt;
  if (*length < 3) throw EWireError("Impossible length in " + ToHex(m_Received));
  if (*length > m_Received.size()) return std::nullopt;
  if (m_Received[*length - 1] != kEtx) {
    throw EWireError(fmt::format("No ETX at offset {} of {}", *length - 1, ToHex(m_Received)));
  }
  const auto end = m_Received.begin() + static_cast<std::ptrdiff_t>(*length);
  TBytes frame(m_Received.begin(), end);
  m_Received.erase(m_Received.begin(), end);
  return frame;
}

// One read that sleeps until bytes come or the time passes, where a wait for them and then a read took two calls
// after each wake-up. The socket's limit for it is set before it sleeps, and only when it changes.
TByteSpan TConnection::ReadSocket(TDeadline deadline) {
  const auto wait = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
  if (wait.count() > 0 && wait != m_ReadLimit) {
    const timeval limit{.tv_sec = wait.count() / 1000, .tv_usec = wait.count() % 1000 * 1000};
    setsockopt(m_nDescriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    m_ReadLimit = wait;
  }
  const int flags = wait.count() > 0 ? 0 : MSG_DONTWAIT;
  const ssize_t count = TEMP_FAILURE_RETRY(recv(m_nDescriptor, m_Incoming.data(), m_Incoming.size(), flags));
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  if (count <= 0) m_bEnded = true;
  return TByteSpan(m_Incoming).first(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
}

// Reads only while a record's bytes or decrypted data wait: a read that finds neither only says so, at the cost of a
// record's decryption set-up, and that was the last read of every frame.
void TConnection::Decrypt(TByteSpan records) {
  const std::lock_guard lock(m_Lock);
  BIO* input = SSL_get_rbio(m_Ssl.get());
  if (!records.empty()) BIO_write(input, records.data(), static_cast<int>(records.size()));
  std::array<std::uint8_t, 4096> plain;
  while (BIO_ctrl_pending(input) > 0 || SSL_has_pending(m_Ssl.get()) == 1) {
    const int count = SSL_read(m_Ssl.get(), plain.data(), plain.size());
    if (count <= 0) break;
    Admit(TByteSpan(plain.data(), count));
  }
  ClearErrors();
}

void TConnection::Admit(TByteSpan plain) {
  const std::size_t count = Spend(plain.size());
  m_Received.insert(m_Received.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(count));
  // The reset ends the connection for the receiver too, once it has cut the whole frames that came before.
  if (m_nDropBudget == 0) Drop();
}

std::size_t TConnection::Spend(std::size_t count) {
  std::int64_t budget = m_nDropBudget;
  std::int64_t spent = 0;
  do {
    if (budget < 0) return count;
    spent = std::min<std::int64_t>(budget, static_cast<std::int64_t>(count));
  } while (!m_nDropBudget.compare_exchange_weak(budget, budget - spent));
  return static_cast<std::size_t>(spent);
}

bool TConnection::Send(TByteSpan bytes) {
  const std::lock_guard lock(m_Lock);
  if (m_bHeld && m_nDropBudget < 0) {
    m_Kept.insert(m_Kept.end(), bytes.begin(), bytes.end());
    return !m_bEnded;
  }
  return WriteKept() && Write(bytes);
}

void TConnection::DropAfterBytes(std::size_t count) {
  const std::lock_guard lock(m_Lock);
  WriteKept();
  m_nDropBudget = static_cast<std::int64_t>(count);
}

void TConnection::Hold() {
  const std::lock_guard lock(m_Lock);
  m_bHeld = true;
}

bool TConnection::Release() {
  const std::lock_guard lock(m_Lock);
  m_bHeld = false;
  return WriteKept();
}

bool TConnection::WriteKept() {
  if (m_Kept.empty()) return true;
  const bool written = Write(m_Kept);
  m_Kept.clear();
  return written;
}

bool TConnection::Write(TByteSpan bytes) {
  if (const std::size_t allowed = Spend(bytes.size()); allowed < bytes.size()) {
    // The part before the cut still goes, so that the client meets a frame cut short.
    if (m_Ssl && allowed > 0 && SSL_write(m_Ssl.get(), bytes.data(), static_cast<int>(allowed)) > 0) FlushTls();
    if (!m_Ssl && allowed > 0) WriteSocket(bytes.first(allowed));
    ERR_clear_error();
    Drop();
    return false;
  }
  if (!m_Ssl || bytes.empty()) return WriteSocket(bytes);
  const bool encrypted = SSL_write(m_Ssl.get(), bytes.data(), static_cast<int>(bytes.size())) > 0;
  ClearErrors();
  return encrypted && FlushTls();
}

bool TConnection::WriteSocket(TByteSpan bytes) const {
  while (!bytes.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(send(m_nDescriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (count <= 0) {
      shutdown(m_nDescriptor, SHUT_RDWR);
      return false;
    }
    bytes = bytes.subspan(count);
  }
  return true;
}

bool TConnection::FlushTls() {
  BIO* output = SSL_get_wbio(m_Ssl.get());
  m_Outgoing.resize(BIO_ctrl_pending(output));
  BIO_read(output, m_Outgoing.data(), static_cast<int>(m_Outgoing.size()));
  return WriteSocket(m_Outgoing);
}

void TConnection::Close() {
  const std::lock_guard lock(m_Lock);
  m_bHeld = false;
  WriteKept();
  if (m_Ssl) {
    SSL_shutdown(m_Ssl.get());
    ERR_clear_error();
    FlushTls();
  }
  shutdown(m_nDescriptor, SHUT_WR);
}

// Dissolving the association resets the connection and wakes the receiver, while the descriptor stays valid.
void TConnection::Drop() {
  const sockaddr none{.sa_family = AF_UNSPEC};
  // Not through connect(), which ThreadSanitizer takes for the making of a new descriptor.
  syscall(SYS_connect, m_nDescriptor, &none, sizeof none);
  shutdown(m_nDescriptor, SHUT_RDWR);
}

}  // namespace velmar::sandbox
