/*
 * Each of the five notifications is a thin wrapper: it picks the listener method and hands a
 * lambda with the event's arguments to WalkBackwards, which does the iteration and the error
 * handling. Task notifications take the task listeners' list and care notifications the care order
 * listeners' list. The functions keep no state of their own, so the caller supplies the list on
 * every call.
 */
#include "routing/brokers/algoritmos/algoritmos_listeners.h"

#include <string>

#include "core/guarded.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

// One template serves both listener interfaces, with Call choosing the method to run. strPrefix
// opens the error text, and the listener's name and " ERROR=" with the error follow it.
template <class Listener, class Call>
void WalkBackwards(TListSubscriber<Listener>& List, std::string_view strPrefix, Call&& call) {
  // Going from the back, a removal at the current place shifts only listeners that were already
  // called.
  List.ForEachItem(TWalkOrder::Reverse, [&](const TSubscriberItem<Listener>& item) {
    // The guard wraps a single call, not the whole walk; around the walk, one failing listener
    // would keep the rest from being told.
    Guarded([&] { call(*item.pValue); },
            [&](const std::string& error) {
              List.Remove(item);
              TExceptionObject::SilentException(nullptr, std::string(strPrefix) + item.strName + " ERROR=" + error);
            });
  });
}

}  // namespace

void NotifyTaskChange(TAlgoritmosSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account,
                      TDumbarTask* Task) {
  WalkBackwards(List, "AlgoritmosNotifiableU.NotifyTaskChange : Name=", [&](IAlgoritmosNotifiable& l) {
    l.NotifyTaskChange(Corretora, Account, Task);
  });
}

void NotifyTaskListChange(TAlgoritmosSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkBackwards(List, "TAlgoritmosManager.NotifyTaskListChange : Name=", [&](IAlgoritmosNotifiable& l) {
    l.NotifyTaskListChange(Corretora, Account);
  });
}

void NotifyTaskEventListChange(TAlgoritmosSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account,
                               TDumbarTask* Task) {
  WalkBackwards(List, "TAlgoritmosManager.NotifyTaskEventListChange : Name=", [&](IAlgoritmosNotifiable& l) {
    l.NotifyTaskEventListChange(Corretora, Account, Task);
  });
}

void NotifyCareChange(TCareOrderSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account,
                      TDumbarCareOrder* Care) {
  WalkBackwards(List, "ICareOrderNotifiable.NotifyCareChange : Name=", [&](ICareOrderNotifiable& l) {
    l.NotifyCareChange(Corretora, Account, Care);
  });
}

void NotifyCareListChange(TCareOrderSubscribers& List, TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkBackwards(List, "ICareOrderNotifiable.NotifyCareListChange : Name=", [&](ICareOrderNotifiable& l) {
    l.NotifyCareListChange(Corretora, Account);
  });
}

}  // namespace velmar
