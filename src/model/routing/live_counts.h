// How large the user's account book is. The accounts keep these up to date, and any thread may read them: brokers
// with large files build their accounts on worker threads, so every value is atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmar {

inline constinit std::atomic<std::int64_t> g_nBrokerAccountCount{0};
// One per account and asset with a position object.
inline constinit std::atomic<std::int64_t> g_nAccountAssetCount{0};
inline constinit std::atomic<std::int64_t> g_nSubAccountCount{0};
// One per wallet and asset with a position object: the memory log's " RotWallAssetCount=".
inline constinit std::atomic<std::int64_t> g_nWalletAssetCount{0};
// Accounts of proprietary-trading offices and their managers.
inline constinit std::atomic<std::int64_t> g_nOfficeOrManagerAccountCount{0};
// Orders of a history download that fell outside the period asked for: the memory log's " InvalidOrderCount=".
inline constinit std::atomic<std::int64_t> g_nInvalidOrderCount{0};
// Orders alive, of every account: the memory log's " RotOrderCount=", and what the positions weigh before a long line.
inline constinit std::atomic<std::int64_t> g_nLiveOrderCount{0};

// Per-order lines of the accounts. Off for good once more than this many accounts, or sub-accounts, are alive.
inline constexpr std::int64_t c_nMaxDetailedLogAccounts = 100;
inline constinit std::atomic<bool> g_bDetailedAccountLog{true};

}  // namespace velmar
