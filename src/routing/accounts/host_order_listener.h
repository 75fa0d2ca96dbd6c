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
  //
  // Each caller shows the order at its own moment and by its own rule, and only one rule turns on what the order
  // took: the drain shows an order that a result reached whatever the result did to it (one of an earlier request
  // leaves it as it was), and one that a report reached only when the report changed what the order reads; the
  // history shows the order of every report that it held back and applies after a rebuild, since the rebuilt day
  // replaced the order that the host last saw, and an order that the server never took just before it is freed. So
  // the rules stay with their moments: one decision for all of them would only ask its caller which moment it is.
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
