// Host names to addresses. Any thread; a lookup blocks for as long as the system's resolver takes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmar {

// Numeric texts, those of IPv4 first. Empty for an unknown name.
std::vector<std::string> LookupAddresses(const std::string& host);
std::optional<std::string> LookupIPv4Address(const std::string& host);

// What the resolver says of this machine. Each answer is empty when it knows none.
class IDomainResolver {
 public:
  virtual ~IDomainResolver() = default;
  // The fully qualified name of the host, as a lookup of its name with its canonical name gives it.
  virtual std::string CanonicalHostName() const = 0;
  // The first domain of the resolver's search list: its "domain" or first "search" entry.
  virtual std::string SearchDomain() const = 0;
};

// The system's resolver.
const IDomainResolver& SystemDomainResolver();

}  // namespace velmar
