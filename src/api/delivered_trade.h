// The trade that the connector thread is handing to a second-generation trade callback, so that `TranslateTrade`
// reads only that one: a pointer that the host kept after its callback, or one of its own, names nothing the library
// holds. Per thread; a delivery inside another puts the outer one back when it ends.
#pragma once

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
  // This thread's trade, looked up once for both ends of the delivery.
  const void*& m_pDelivered;
  const void* m_pOuter;
};

}  // namespace velmar
