// The groups of order statuses that the routing layers ask about, each under its own name. Constant tables, read by
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "model/routing/order_enums.h"

namespace velmar {

// A fixed set of statuses, one bit per code, so that asking costs one load and a shift.
class TOrderStatusSet {
 public:
  constexpr TOrderStatusSet(std::initializer_list<TOrderStatus> statuses) {
    for (const TOrderStatus status : statuses) m_arBits[WordOf(status)] |= BitOf(status);
  }
  constexpr bool Contains(TOrderStatus status) const { return (m_arBits[WordOf(status)] & BitOf(status)) != 0; }

 private:
  static constexpr std::size_t WordOf(TOrderStatus status) { return Ord(status) / 64u; }
  static constexpr std::uint64_t BitOf(TOrderStatus status) { return std::uint64_t{1} << (Ord(status) % 64u); }
  std::uint64_t m_arBits[4]{};
};

// The order still works at the exchange, or is on its way there.
inline constexpr TOrderStatusSet c_OpenOrderStatuses{TOrderStatus::bstNew,
                                                     TOrderStatus::bstPartiallyFilled,
                                                     TOrderStatus::bstPendingNew,
                                                     TOrderStatus::bstKrovanCreated,
                                                     TOrderStatus::bstBrokerSent,
                                                     TOrderStatus::bstClientCreated,
                                                     TOrderStatus::bstDelayFixGateway,
                                                     TOrderStatus::bstScheduledOrder};

// A request for the order is still on its way: the server, the broker or the exchange has yet to answer it.
inline constexpr TOrderStatusSet c_TravellingStatuses{TOrderStatus::bstPendingCancel,  TOrderStatus::bstPendingNew,
                                                      TOrderStatus::bstPendingReplace, TOrderStatus::bstKrovanCreated,
                                                      TOrderStatus::bstBrokerSent,     TOrderStatus::bstClientCreated,
                                                      TOrderStatus::bstDelayFixGateway};

// A cancel may go out now.
inline constexpr TOrderStatusSet c_CancellableStatuses{TOrderStatus::bstNew, TOrderStatus::bstPartiallyFilled,
                                                       TOrderStatus::bstPendingNew, TOrderStatus::bstScheduledOrder};

// A change may go out now.
inline constexpr TOrderStatusSet c_ChangeableStatuses{TOrderStatus::bstNew, TOrderStatus::bstPartiallyFilled,
                                                      TOrderStatus::bstSuspended, TOrderStatus::bstPendingNew};

// Nothing more happens to the order.
inline constexpr TOrderStatusSet c_FinalStatuses{TOrderStatus::bstFilled,
                                                 TOrderStatus::bstCanceled,
                                                 TOrderStatus::bstRejected,
                                                 TOrderStatus::bstExpired,
                                                 TOrderStatus::bstPartiallyFilledCanceled,
                                                 TOrderStatus::bstPartiallyFilledExpired,
                                                 TOrderStatus::bstOrderNotCreated,
                                                 TOrderStatus::bstCanceledByAdmin};

}  // namespace velmar
