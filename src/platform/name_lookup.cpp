#include "platform/name_lookup.h"

#include <netdb.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmar {
namespace {

std::vector<std::string> Lookup(const std::string& host, int family) {
  const addrinfo wanted{.ai_family = family, .ai_socktype = SOCK_STREAM};
  addrinfo* first = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &wanted, &first) != 0) return {};
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> results(first, freeaddrinfo);

  std::vector<std::string> addresses;
  for (const addrinfo* result = first; result; result = result->ai_next) {
    std::array<char, NI_MAXHOST> text{};
    if (getnameinfo(result->ai_addr, result->ai_addrlen, text.data(), text.size(), nullptr, 0, NI_NUMERICHOST) == 0) {
      addresses.emplace_back(text.data());
    }
  }
  return addresses;
}

}  // namespace

std::vector<std::string> LookupAddresses(const std::string& host) {
  auto addresses = Lookup(host, AF_UNSPEC);
  std::ranges::stable_partition(addresses, [](const std::string& text) { return text.find(':') == text.npos; });
  return addresses;
}

std::optional<std::string> LookupIPv4Address(const std::string& host) {
  const auto addresses = Lookup(host, AF_INET);
  return addresses.empty() ? std::nullopt : std::optional(addresses.front());
}

}  // namespace velmar
