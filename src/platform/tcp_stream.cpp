/*
 * Runs one TCP connection on a non-blocking descriptor. The constructor starts the connect, and
 * once the descriptor is writable the owner calls FinishConnect for the outcome. After that, Read
 * and Flush move what the system can give or take at once. Output waits in m_Output, with m_nSent
 * marking how much of it has left. Failures are not thrown but go through Fail, which keeps the
 * first one as a TSocketError.
 */
#include "platform/tcp_stream.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace velmar {
namespace {

void Enable(int descriptor, int level, int option) {
  const int on = 1;
  setsockopt(descriptor, level, option, &on, sizeof on);
}

}  // namespace

TSocketError SocketErrorFromSystem(int error) {
  static constexpr std::pair<int, TSocketError> kCodes[] = {{0, 0},
                                                            {EACCES, c_nSocketAccessDenied},
                                                            {EPERM, c_nSocketAccessDenied},
                                                            {EINVAL, 10022},
                                                            {EMFILE, 10024},
                                                            {ENFILE, 10024},
                                                            {EAFNOSUPPORT, 10047},
                                                            {EADDRINUSE, 10048},
                                                            {EADDRNOTAVAIL, 10049},
                                                            {ENETDOWN, 10050},
                                                            {ENETUNREACH, c_nSocketNetworkUnreachable},
                                                            {ENETRESET, 10052},
                                                            {ECONNRESET, c_nSocketConnectionReset},
                                                            {ENOBUFS, 10055},
                                                            {ENOMEM, 10055},
                                                            {ENOTCONN, c_nSocketNotConnected},
                                                            {ETIMEDOUT, c_nSocketTimedOut},
                                                            {ECONNREFUSED, c_nSocketConnectionRefused},
                                                            {EHOSTDOWN, 10064},
                                                            {EHOSTUNREACH, c_nSocketHostUnreachable}};
  for (const auto& [system, code] : kCodes) {
    if (system == error) return code;
  }
  // Whatever the table lacks, such as EPIPE, counts as aborted, so a failure never comes out as 0.
  return c_nSocketConnectionAborted;
}

TTcpStream::TTcpStream(const std::string& address, std::uint16_t port, TOptions options) {
  // Numeric only, so no name lookup can block here; a host name fails as EINVAL.
  const addrinfo wanted{.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &wanted, &found) != 0) {
    Fail(EINVAL);
    return;
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> peer(found, freeaddrinfo);
  m_nDescriptor = socket(peer->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_nDescriptor < 0) {
    Fail(errno);
    return;
  }
  if (options.bNoDelay) Enable(m_nDescriptor, IPPROTO_TCP, TCP_NODELAY);
  if (options.bKeepAlive) Enable(m_nDescriptor, SOL_SOCKET, SO_KEEPALIVE);
  // After EINPROGRESS or EINTR the connect goes on in the background, and FinishConnect fetches
  // its result.
  if (connect(m_nDescriptor, peer->ai_addr, peer->ai_addrlen) != 0 && errno != EINPROGRESS && errno != EINTR) {
    Fail(errno);
  }
}

TTcpStream::~TTcpStream() {
  if (m_nDescriptor >= 0) close(m_nDescriptor);
}

void TTcpStream::FinishConnect() {
  int error = 0;
  socklen_t size = sizeof error;
  // An outcome of 0 passes through Fail harmlessly, since it maps to 0.
  Fail(getsockopt(m_nDescriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno);
}

// Returns 0 both when nothing has arrived yet and at the end; m_bAtEnd tells them apart. The
// buffer must have room, for a recv of no bytes would look like the end.
std::size_t TTcpStream::Read(std::span<std::uint8_t> buffer) {
  const ssize_t count = TEMP_FAILURE_RETRY(recv(m_nDescriptor, buffer.data(), buffer.size(), 0));
  if (count > 0) return count;
  if (count < 0 && errno == EAGAIN) return 0;
  if (count < 0) Fail(errno);
  m_bAtEnd = true;
  return 0;
}

std::size_t TTcpStream::Flush() {
  std::size_t total = 0;
  while (HasOutput() && m_nError == 0) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by default
    // ends the process.
    const ssize_t count =
        TEMP_FAILURE_RETRY(send(m_nDescriptor, m_Output.data() + m_nSent, m_Output.size() - m_nSent, MSG_NOSIGNAL));
    if (count >= 0) {
      m_nSent += count;
      total += count;
    } else if (errno == EAGAIN) {
      break;
    } else {
      Fail(errno);
      // The reader still gets what had arrived, and then the end.
      shutdown(m_nDescriptor, SHUT_RDWR);
    }
  }
  // After an error the rest can't leave, so it counts as sent and is erased below, but not added
  // to the total.
  if (m_nError != 0) m_nSent = m_Output.size();
  // Moving the rest only once it is the smaller half keeps a large backlog linear.
  if (m_nSent >= m_Output.size() - m_nSent) {
    // Of 100 bytes with 40 sent, nothing moves; with 50 sent, the other 50 go to the front and
    // m_nSent returns to 0.
    m_Output.erase(m_Output.begin(), m_Output.begin() + std::exchange(m_nSent, 0));
  }
  return total;
}

// A failed query counts as not acknowledged, so a closing session lingers rather than closing at
// once.
bool TTcpStream::AllAcknowledged() const {
  int unacknowledged = 0;
  return ioctl(m_nDescriptor, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

// Ends only the sending side; input can still be read.
void TTcpStream::EndOutput() { shutdown(m_nDescriptor, SHUT_WR); }

void TTcpStream::Fail(int systemError) {
  // Later errors are often only consequences of the first.
  if (m_nError == 0) m_nError = SocketErrorFromSystem(systemError);
}

}  // namespace velmar
