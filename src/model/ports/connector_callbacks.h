// What the managers tell the host directly, without a queue. TConnectorCallbackManager implements it. Call it on the
// connector thread or inside an export, with the engine lock held: each call may run host code, under the rules of
// CallHost (core/engine_lock.h). None throws what the host threw.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace velmar {

struct BookPriceDepthUpdateSignal;
struct KrovanMessageResultRec;
struct KrovanOrderHistoryListRec;
struct KrovanTextMessageRec;
class TRoteamentoOrder;

// The first argument of the host's state callback.
enum class TConnectorStateType : std::uint8_t { cstLogin, cstRouting, cstMarketData };

class IConnectorCallbacks {
 public:
  virtual void InvokeStateCallback(TConnectorStateType a_nStateType, std::int32_t a_nValue) = 0;
  // A text from a broker.
  virtual void InvokeKrovanResultCallback(const KrovanTextMessageRec& a_KrovanTextMessage) = 0;
  // An error text of the library's own, which the host gets as from broker -1.
  virtual void InvokeKrovanResultCallback(std::string_view a_strErrorMessage) = 0;

  // Routing results, from the routing manager once it has taken them into its accounts. A listener that has no use
  // for them need not take them.
  virtual void InvokeTradingMessageResultCallback(const KrovanMessageResultRec& /*a_Result*/) {}
  virtual void DoOrderHistory(const KrovanOrderHistoryListRec& /*a_OrderHistory*/) {}
  // An order of the day that a history changed, after DoOrderHistory: the order-change callbacks hear of it whatever
  // history callbacks are set, as they would of its own report.
  virtual void DoOrderChangedByHistory(const TRoteamentoOrder& /*a_Order*/) {}

 protected:
  ~IConnectorCallbacks() = default;
};

// Not owned: null until the callback manager exists, and cleared before it goes.
inline std::atomic<IConnectorCallbacks*> g_ConnectorCallbacks = nullptr;

// The host's price-book callbacks, which the data loader feeds with every change that it applies.
class IPriceBookCallbacks {
 public:
  virtual void DoPriceBookLegacy(const BookPriceDepthUpdateSignal& a_PriceBook) = 0;

 protected:
  ~IPriceBookCallbacks() = default;
};

inline std::atomic<IPriceBookCallbacks*> g_PriceBookCallbacks = nullptr;

}  // namespace velmar
