// The trade that the connector thread is handing to a second-generation trade callback, so that `TranslateTrade`
// reads only that one: a pointer that the host kept after its callback, or one of its own, names nothing the library
// holds, and neither does the pointer on another thread. Trades are handed to the host on one thread, so the trade and
// the thread that hands it are kept for the process, not looked up in thread-local storage at each delivery; a
// delivery inside another puts the outer one back when it ends.
#pragma once

#include <cstdint>

namespace velmar {

class TDeliveredTrade {
 public:
  explicit TDeliveredTrade(const void* trade);
  TDeliveredTrade(const TDeliveredTrade&) = delete;
  TDeliveredTrade& operator=(const TDeliveredTrade&) = delete;
  ~TDeliveredTrade();

  // Whether this thread is delivering the trade at that address now.
  static bool IsDelivering(const void* trade);

 private:
  // The delivery that this one is inside of, if any.
  const void* m_pOuter;
  std::uint64_t m_nOuterThread;
};

}  // namespace velmar
