// How large the user's account book is. The accounts keep these up to date, and any thread may read them.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmar {

inline constinit std::atomic<std::int64_t> g_nBrokerAccountCount{0};
// One per account and asset with a position object.
inline constinit std::atomic<std::int64_t> g_nAccountAssetCount{0};

}  // namespace velmar
