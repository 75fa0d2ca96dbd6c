// The listeners of algorithmic tasks and care orders, and the notifications that walk them from the last to the first.
// A listener whose call throws is removed and reported, and the walk goes on. Connector thread only; the lists do not
// own their listeners.
#pragma once

#include "core/subscriber_list.h"

namespace velmar {

class TCorretora;
class TDumbarCareOrder;
class TDumbarTask;
class TRoteamentoAccount;

class IAlgoritmosNotifiable {
 public:
  virtual void NotifyTaskChange(TCorretora* Corretora, TRoteamentoAccount* Account, TDumbarTask* Task) = 0;
  virtual void NotifyTaskListChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void NotifyTaskEventListChange(TCorretora* Corretora, TRoteamentoAccount* Account, TDumbarTask* Task) = 0;

 protected:
  virtual ~IAlgoritmosNotifiable() = default;
};

class ICareOrderNotifiable {
 public:
  virtual void NotifyCareChange(TCorretora* Corretora, TRoteamentoAccount* Account, TDumbarCareOrder* Care) = 0;
  virtual void NotifyCareListChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;

 protected:
  virtual ~ICareOrderNotifiable() = default;
};

using TAlgoritmosSubscribers = TListSubscriber<IAlgoritmosNotifiable>;
using TCareOrderSubscribers = TListSubscriber<ICareOrderNotifiable>;

void NotifyTaskChange(TAlgoritmosSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account,
                      TDumbarTask* Task);
void NotifyTaskListChange(TAlgoritmosSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account);
void NotifyTaskEventListChange(TAlgoritmosSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account,
                               TDumbarTask* Task);
void NotifyCareChange(TCareOrderSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account,
                      TDumbarCareOrder* Care);
void NotifyCareListChange(TCareOrderSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account);

}  // namespace velmar
