// Objects that are asked at intervals whether they are done, and dropped when they say so or throw. Its timer runs only
// while there are any. Used on its owner's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/timer.h"
#include "loaders/loader_batches.h"

namespace velmar {

class TPolledList {
 public:
  struct TRules {
    std::string_view strTimer;
    std::string_view strMethod;  // for logs
    std::uint32_t nInterval = 0;
    TBatchLimits Limits;         // of one walk, which starts at the newest
    std::int64_t nSlowWalk = 0;  // nanoseconds
    bool bLogCount = false;
  };

  explicit TPolledList(const TRules& rules);

  // Listeners are not owned, and are listed once.
  template <class Listener>
  void Add(Listener* listener, bool (Listener::*isDone)(), const std::string& strNameSuffix = {}) {
    if (!listener) return;
    Add({IdentityOf(listener), GetInterfaceClassName(listener) + strNameSuffix, [=] { return (listener->*isDone)(); }});
  }
  template <class Listener>
  void Remove(const Listener* listener) {
    Remove(IdentityOf(listener));
  }
  void Clear();

 private:
  struct TEntry {
    std::uintptr_t nIdentity = 0;
    std::string strName;
    std::function<bool()> IsDone;
  };

  static std::uintptr_t IdentityOf(const auto* listener) { return reinterpret_cast<std::uintptr_t>(listener); }
  bool Contains(std::uintptr_t identity) const;
  void Add(TEntry entry);
  void Remove(std::uintptr_t identity);
  void Poll(const TEntry& entry);
  void OnTimer();

  const TRules m_Rules;
  std::vector<TEntry> m_lstEntries;
  TVelmarTimer m_Timer;
};

}  // namespace velmar
