// The host's side of an order's events: once an event has been applied and logged, the order is shown to the routing
// manager's listeners, the host's callbacks among them, the server's result of a trading message reaches the host's
// callback, and a simulator request that the server refused is shown to the user. The routing manager's listener lists
// implement it; the drain of the order results and the account's history each hold it, found once. Connector thread.
#pragma once

#include "model/routing/position_enums.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoOrder;
struct KrovanMessageResultRec;

class IHostOrderListener {
 public:
  // The order changed (outUpdate) or is new to its account (outNew); order alarms hear of it too.
  virtual void OrderShown(TCorretora* Corretora, TRoteamentoAccount* Account, TRoteamentoOrder* Order,
                          TOrderUpdateType UpdateType) = 0;
  // The server refused the simulator's balance variation or account reset that the result answers: its text is shown
  // to the user, before the result itself reaches the host.
  virtual void SimulatorRequestRejected(const KrovanMessageResultRec& Result) = 0;
  // The server's result of a trading message, whatever became of its order.
  virtual void MessageResult(const KrovanMessageResultRec& Result) = 0;

 protected:
  IHostOrderListener() = default;
  IHostOrderListener(const IHostOrderListener&) = default;
  IHostOrderListener& operator=(const IHostOrderListener&) = default;
  ~IHostOrderListener() = default;
};

}  // namespace velmar
