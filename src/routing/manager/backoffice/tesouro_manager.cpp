#include "routing/manager/backoffice/tesouro_manager.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>

#include "core/guarded.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

// Walks by index, so that a removed listener's successor moves into its place and is called next.
template <class Listener, class Call, class Report>
void WalkRemovingFailures(TListSubscriber<Listener>& subscribers, Call&& call, Report&& report) {
  int index = 0;
  while (index < subscribers.Count()) {
    Listener* listener = subscribers[index].pValue;
    if (Guarded([&] { call(*listener); }, [&](const std::string& error) { report(index, error); })) {
      ++index;
    } else {
      subscribers.Delete(index);
    }
  }
}

}  // namespace

TTesouroManager* g_TesouroManager = nullptr;

void NotifyUserTitlesChange(const void* sender, TOrderTesouroSubscribers& subscribers, TCorretora* Corretora,
                            TRoteamentoAccount* Account) {
  WalkRemovingFailures(
      subscribers, [&](IOrderTesouroNotifiable& l) { l.UserTitlesChange(Corretora, Account); },
      [&](int, const std::string& error) {
        TExceptionObject::SilentException(sender, "TRoteamentoManager.NotifyUserTitlesChange : ERROR=" + error);
      });
}

void NotifyTesouroUserOrdersChange(const void* sender, TOrderTesouroSubscribers& subscribers, TCorretora* Corretora,
                                   TRoteamentoAccount* Account) {
  WalkRemovingFailures(
      subscribers, [&](IOrderTesouroNotifiable& l) { l.UserOrdersChange(Corretora, Account); },
      [&](int, const std::string& error) {
        TExceptionObject::SilentException(sender, "TRoteamentoManager.NotifyTesouroUserOrdersChange : ERROR=" + error);
      });
}

void TTesouroManager::UpdateTesouroState(const TCorretora*, TBrokerConnectionState State) {
  WalkRemovingFailures(
      m_lstSubscribers, [&](IMarketTesouroNotifiable& l) { l.TesouroStateChange(State); },
      [&](int index, const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TTesouroManager.NotifyTesouroStateChange: nIndex={} Class={} Exception=\"{}\"", index,
                              m_lstSubscribers[index].strName, error));
      });
}

void CreateTesouroManager() {
  if (g_TesouroManager) return;
  Guarded([] { g_TesouroManager = std::make_unique<TTesouroManager>().release(); },
          [](const std::string& error) {
            g_TesouroManager = nullptr;
            TExceptionObject::SilentException(nullptr, "CreateTesouroManager Failed | " + error);
          });
}

void DestroyTesouroManager() {
  const std::unique_ptr<TTesouroManager> manager(std::exchange(g_TesouroManager, nullptr));
}

}  // namespace velmar
