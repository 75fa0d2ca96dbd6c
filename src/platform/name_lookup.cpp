/*
 * Questions to the system's resolver, answered as plain strings. Both address functions go through
 * Lookup, which turns a failed lookup into an empty list, so callers see no error codes. The
 * resolver object holds no state: each call asks afresh and frees what it got before returning.
 */
#include "platform/name_lookup.h"

#include <netdb.h>
#include <resolv.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/process.h"

namespace velmar {
namespace {

std::vector<std::string> Lookup(const std::string& host, int family) {
  // Naming one socket type keeps getaddrinfo from listing an address once for each type.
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

class TSystemDomainResolver final : public IDomainResolver {
 public:
  std::string CanonicalHostName() const override {
    const std::string host = HostName();
    if (host.empty()) return {};
    const addrinfo wanted{.ai_flags = AI_CANONNAME, .ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
    addrinfo* first = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &wanted, &first) != 0) return {};
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> results(first, freeaddrinfo);
    // Only the first entry carries the canonical name. The returned string copies it before
    // `results` frees the list.
    return first && first->ai_canonname ? first->ai_canonname : "";
  }

  std::string SearchDomain() const override {
    struct __res_state state {};
    if (res_ninit(&state) != 0) return {};
    // Copied into a string while `state` is still open, since the search list points into storage
    // of that state.
    std::string domain = state.dnsrch[0] ? state.dnsrch[0] : state.defdname;
    res_nclose(&state);
    return domain;
  }
};

}  // namespace

const IDomainResolver& SystemDomainResolver() {
  static const TSystemDomainResolver resolver;
  return resolver;
}

std::vector<std::string> LookupAddresses(const std::string& host) {
  auto addresses = Lookup(host, AF_UNSPEC);
  // Only IPv6 texts contain a colon. The stable partition keeps the resolver's order of preference
  // within each family.
  std::ranges::stable_partition(addresses, [](const std::string& text) { return text.find(':') == text.npos; });
  return addresses;
}

std::optional<std::string> LookupIPv4Address(const std::string& host) {
  const auto addresses = Lookup(host, AF_INET);
  return addresses.empty() ? std::nullopt : std::optional(addresses.front());
}

}  // namespace velmar
