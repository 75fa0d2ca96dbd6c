// Those who keep figures of an account's orders hear each event of an order once it has been applied: an order
// accepted here, a cancel or change recorded before it goes, the server's result of a request, its report, the orders
// read back from the files or the history, and an order found never to have been created, which leaves them. The
// account holds a fixed list of them, found when it is built, and tells them in its order: the account's position,
// then the wallets, then the position of the order's sub-account. Connector thread.
#pragma once

#include <array>
#include <cstddef>

#include "platform/numbers.h"

namespace velmar {

class TRoteamentoOrder;

// An order as an event left it, with the brokerage it carried before: zero where the event comes from this side
// (the order accepted, a request recorded, an order read back), so that the order's whole brokerage is counted.
struct TOrderChange {
  TRoteamentoOrder& Order;
  Currency OldBrokerage;
};

class IOrderListener {
 public:
  virtual void OrderChanged(const TOrderChange& Change) = 0;
  // The server never had the order: it goes, with its trades and any zero that waited for it.
  virtual void OrderNotCreated(TRoteamentoOrder& Order) = 0;

 protected:
  IOrderListener() = default;
  IOrderListener(const IOrderListener&) = default;
  IOrderListener& operator=(const IOrderListener&) = default;
  ~IOrderListener() = default;
};

// The account's listeners, each slot empty when the account has none of its kind (no broker, no routing manager).
class TOrderListeners {
 public:
  TOrderListeners() = default;
  TOrderListeners(IOrderListener* Position, IOrderListener* Wallets, IOrderListener* SubAccounts)
      : m_Listeners{Position, Wallets, SubAccounts} {}

  void OrderChanged(const TOrderChange& Change) const {
    for (IOrderListener* listener : m_Listeners) {
      if (listener) listener->OrderChanged(Change);
    }
  }
  void OrderNotCreated(TRoteamentoOrder& Order) const {
    for (IOrderListener* listener : m_Listeners) {
      if (listener) listener->OrderNotCreated(Order);
    }
  }
  // The wallets are going: nothing is told to them from now on.
  void ForgetWallets() { m_Listeners[c_nWallets] = nullptr; }

 private:
  static constexpr std::size_t c_nWallets = 1;
  std::array<IOrderListener*, 3> m_Listeners{};
};

}  // namespace velmar
