// "Brokers.dat", the ids of the registered brokers, so that they exist again at the next start before the routing
// server reports them; and the clean-up of stale files of the routing folder. Connector thread; nothing is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmar {

inline constexpr const char* c_strBrokersFileName = "Brokers.dat";

// The routing folder of the user data folder, created when missing.
std::string ForceRoutingFolder();

// A header byte, then each id as two bytes, high byte first, in registration order. With no ids the file is deleted.
void WriteBrokersFile(const std::string& folder, std::span<const std::int32_t> ids);
// None when there is no file. The header byte is skipped and a trailing odd byte ignored.
std::optional<std::vector<std::int32_t>> ReadBrokersFile(const std::string& folder);

// Deletes the old broker files (".brkd") of brokers that `isUnknownBroker` names, and up to 20000 old order files
// (".accd"). Returns how many order files went. Stops quietly at the first failure.
int RemoveStaleRoutingFiles(const std::string& folder, const std::function<bool(std::int32_t)>& isUnknownBroker);

}  // namespace velmar
