#include "platform/icmp.h"

#include <arpa/inet.h>
#include <netinet/icmp6.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <system_error>

namespace velmar {
namespace {

constexpr int kCancelCheckMs = 50;

TEchoResult SystemFailure() { return {0, std::generic_category().message(errno)}; }

TEchoResult Echo(int descriptor, const sockaddr_in6& peer, std::int64_t timeoutMs,
                 const std::function<bool()>& cancelled) {
  // The system fills in the identifier and the checksum, and delivers only the replies to this socket.
  icmp6_hdr packet{};
  packet.icmp6_type = ICMP6_ECHO_REQUEST;
  if (connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 ||
      send(descriptor, &packet, sizeof packet, MSG_NOSIGNAL) < 0) {
    return SystemFailure();
  }
  for (std::int64_t waited = 0; waited < timeoutMs && !cancelled(); waited += kCancelCheckMs) {
    pollfd wanted{descriptor, POLLIN, 0};
    if (poll(&wanted, 1, kCancelCheckMs) <= 0) continue;
    if (recv(descriptor, &packet, sizeof packet, MSG_DONTWAIT) < 0) return SystemFailure();
    if (packet.icmp6_type == ICMP6_ECHO_REPLY) return {1};
  }
  return {0, "Request timed out"};
}

}  // namespace

TEchoResult EchoIPv6(const std::string& address, std::int64_t timeoutMs, const std::function<bool()>& cancelled) {
  sockaddr_in6 peer{};
  peer.sin6_family = AF_INET6;
  if (inet_pton(AF_INET6, address.c_str(), &peer.sin6_addr) != 1) return {0, "Invalid IPv6 address"};
  const int descriptor = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMPV6);
  if (descriptor < 0) return SystemFailure();
  auto result = Echo(descriptor, peer, timeoutMs, cancelled);
  close(descriptor);
  return result;
}

}  // namespace velmar
