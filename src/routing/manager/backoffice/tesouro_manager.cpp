/*
 * Tells the listeners of the treasury-bond service about changes, one after another, and drops any
 * whose call throws, so that one failure does not keep the news from the rest. The notifications
 * differ in the call they make and the error text they log; WalkRemovingFailures does the walk,
 * the catching and the removal for them. The manager of the process hangs on a plain global
 * pointer, which CreateTesouroManager fills and DestroyTesouroManager empties; neither takes a
 * lock.
 */
#include "routing/manager/backoffice/tesouro_manager.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>

#include "core/guarded.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

// A listener that fails is removed, also when it left the list during its own call, and the walk goes on with the
// next. `report(index, name, error)` is told of each failure, with the place that the listener had before its call.
template <class Listener, class Call, class Report>
void WalkRemovingFailures(TListSubscriber<Listener>& subscribers, Call&& call, Report&& report) {
  subscribers.ForEachItem(TWalkOrder::Forward, [&](const TSubscriberItem<Listener>& item) {
    // Looked up before the call, because a listener that leaves the list while it is being called
    // could not be found afterwards.
    const int index = subscribers.IndexOf(item.pValue);
    const bool bCalled =
        Guarded([&] { call(*item.pValue); }, [&](const std::string& error) { report(index, item.strName, error); });
    // This shrinks the list while ForEachItem is still walking it, so the walk has to allow for
    // removals from inside its callback.
    if (!bCalled) subscribers.Remove(item);
  });
}

}  // namespace

TTesouroManager* g_TesouroManager = nullptr;

void NotifyUserTitlesChange(const void* sender, TOrderTesouroSubscribers& subscribers, TCorretora* Corretora,
                            TRoteamentoAccount* Account) {
  WalkRemovingFailures(
      subscribers, [&](IOrderTesouroNotifiable& l) { l.UserTitlesChange(Corretora, Account); },
      [&](int, const std::string&, const std::string& error) {
        TExceptionObject::SilentException(sender, "TRoteamentoManager.NotifyUserTitlesChange : ERROR=" + error);
      });
}

void NotifyTesouroUserOrdersChange(const void* sender, TOrderTesouroSubscribers& subscribers, TCorretora* Corretora,
                                   TRoteamentoAccount* Account) {
  WalkRemovingFailures(
      subscribers, [&](IOrderTesouroNotifiable& l) { l.UserOrdersChange(Corretora, Account); },
      [&](int, const std::string&, const std::string& error) {
        TExceptionObject::SilentException(sender, "TRoteamentoManager.NotifyTesouroUserOrdersChange : ERROR=" + error);
      });
}

void TTesouroManager::UpdateTesouroState(const TCorretora*, TBrokerConnectionState State) {
  WalkRemovingFailures(
      m_lstSubscribers, [&](IMarketTesouroNotifiable& l) { l.TesouroStateChange(State); },
      [&](int index, const std::string& name, const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TTesouroManager.NotifyTesouroStateChange: nIndex={} Class={} Exception=\"{}\"", index,
                              name, error));
      });
}

void CreateTesouroManager() {
  // A second call keeps the present manager, and with it the listeners that have already joined.
  if (g_TesouroManager) return;
  // The pointer is released only once the constructor has finished, so a failure leaves nothing to
  // free. From then on the global owns the manager.
  Guarded([] { g_TesouroManager = std::make_unique<TTesouroManager>().release(); },
          [](const std::string& error) {
            g_TesouroManager = nullptr;
            TExceptionObject::SilentException(nullptr, "CreateTesouroManager Failed | " + error);
          });
}

void DestroyTesouroManager() {
  // The global is emptied first and the manager dies at the end of the function, so code that runs
  // during its destruction finds null there. Without a manager this does nothing.
  const std::unique_ptr<TTesouroManager> manager(std::exchange(g_TesouroManager, nullptr));
}

}  // namespace velmar
