#include "api/delivered_trade.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>
#include <type_traits>

namespace velmar {
namespace {

// The calling thread, as a number that no other running thread has, read without a look-up in thread-local storage.
std::uint64_t ThisThread() {
  using TID = std::thread::id;
  static_assert(sizeof(TID) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<TID>);
  return std::bit_cast<std::uint64_t>(std::this_thread::get_id());
}

// Written by the delivering thread alone; another thread that reads them never finds its own number there.
constinit std::atomic<const void*> g_pDeliveredTrade = nullptr;
constinit std::atomic<std::uint64_t> g_nDeliveringThread = 0;

}  // namespace

TDeliveredTrade::TDeliveredTrade(const void* trade)
    : m_pOuter(g_pDeliveredTrade.load(std::memory_order_relaxed)),
      m_nOuterThread(g_nDeliveringThread.load(std::memory_order_relaxed)) {
  g_nDeliveringThread.store(ThisThread(), std::memory_order_relaxed);
  g_pDeliveredTrade.store(trade, std::memory_order_relaxed);
}

TDeliveredTrade::~TDeliveredTrade() {
  g_pDeliveredTrade.store(m_pOuter, std::memory_order_relaxed);
  g_nDeliveringThread.store(m_nOuterThread, std::memory_order_relaxed);
}

bool TDeliveredTrade::IsDelivering(const void* trade) {
  return trade && trade == g_pDeliveredTrade.load(std::memory_order_relaxed) &&
         g_nDeliveringThread.load(std::memory_order_relaxed) == ThisThread();
}

}  // namespace velmar
