// An ICMP echo over IPv6, through an unprivileged socket. Any thread; it blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmar {

struct TEchoResult {
  int nReplies = 0;
  std::string strError;  // why there was none; a system that allows no such sockets says so here
};

// Waits up to that much real time, but gives up soon after `cancelled` turns true.
TEchoResult EchoIPv6(const std::string& address, std::int64_t timeoutMs, const std::function<bool()>& cancelled);

}  // namespace velmar
