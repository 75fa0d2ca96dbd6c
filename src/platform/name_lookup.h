// Host names to addresses. Any thread; a lookup blocks for as long as the system's resolver takes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmar {

// Numeric texts, those of IPv4 first. Empty for an unknown name.
std::vector<std::string> LookupAddresses(const std::string& host);
std::optional<std::string> LookupIPv4Address(const std::string& host);

}  // namespace velmar
