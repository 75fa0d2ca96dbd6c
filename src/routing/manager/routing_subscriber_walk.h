// How the listener lists of the routing manager are walked: each list's notifications call every listener in turn,
// and one whose call throws is removed and reported while the walk goes on. Shared by the sources of the lists.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/subscriber_collection.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_subscribers.h"

namespace velmar::subscriber_walk {
constexpr std::int64_t c_nSlowCallNs = 30'000'000;
constexpr std::int64_t c_nVerySlowCallNs = 200'000'000;

// How a walk times each call: not at all, from 30 ms in the routing area, or above 200 ms in the general one.
struct TCallTiming {
  std::string_view strText;  // empty: untimed
  std::int64_t nThresholdNs = c_nSlowCallNs;
  bool bInclusive = true;  // a call of exactly the threshold counts
  PerformanceLogType area = PerformanceLogType::pltRoteamento;
};

constexpr TCallTiming Untimed() { return {}; }
constexpr TCallTiming Timed(std::string_view text) { return {text}; }
constexpr TCallTiming TimedAbove200(std::string_view text) {
  return {text, c_nVerySlowCallNs, false, PerformanceLogType::pltVelmar};
}

// Registration in a plain list: adding a listener twice leaves one entry; removing an absent one changes nothing.
template <class Listener>
void AddOnce(std::vector<Listener*>& list, Listener* listener) {
  if (std::ranges::find(list, listener) == list.end()) list.push_back(listener);
}
template <class Listener>
void RemoveOnce(std::vector<Listener*>& list, const Listener* listener) {
  if (const auto found = std::ranges::find(list, listener); found != list.end()) list.erase(found);
}

template <class Listener>
std::string NameOf(const Listener* listener) {
  return GetInterfaceClassName(listener);
}

// The class of a listener, spelled out only for a line that names it: every order report walks the listeners. A
// type outlives the listener, so a name taken during a walk stays good while listeners go.
class TListenerName {
 public:
  TListenerName() = default;
  template <class Listener>
  explicit TListenerName(const Listener* listener) : m_pType(listener ? &typeid(*listener) : nullptr) {}

  std::string Text() const { return m_pType ? ClassNameOf(*m_pType) : "nil"; }

 private:
  const std::type_info* m_pType = nullptr;  // none: "nil"
};

inline void ReportFailure(std::string_view prefix, int index, const TListenerName& name, const std::exception& error) {
  TExceptionObject::SilentException(
      nullptr, std::string(prefix) + std::to_string(index) + " Class=" + name.Text() + " ERROR=" + error.what());
}

// A walk's readings of the clock: the end of one listener's call is the start of the next one's when nothing else
// was done between them (no failure reported, no performance line written, no fallback called).
class TCallClock {
 public:
  std::int64_t Start() {
    if (!m_bHeld) return GetNanoTickCount();
    m_bHeld = false;
    return m_nHeld;
  }
  std::int64_t End() {
    m_nHeld = GetNanoTickCount();
    m_bHeld = true;
    return m_nHeld;
  }
  void Drop() { m_bHeld = false; }

 private:
  std::int64_t m_nHeld = 0;
  bool m_bHeld = false;
};

template <class Call>
void TimeCall(const TCallTiming& timing, const TListenerName& name, TCallClock& clock, Call&& call) {
  if (timing.strText.empty()) return call();
  const std::int64_t start = clock.Start();
  call();
  const std::int64_t elapsed = clock.End() - start;
  if (timing.bInclusive ? elapsed >= timing.nThresholdNs : elapsed > timing.nThresholdNs) {
    clock.Drop();
    AppendLogPerformance(std::string(timing.strText) + name.Text(), timing.area, elapsed);
  }
}

template <class Call>
void TimeCall(const TCallTiming& timing, const TListenerName& name, Call&& call) {
  TCallClock clock;
  TimeCall(timing, name, clock, std::forward<Call>(call));
}

// The entry as the interface, or null when it does not offer it. A null entry offers nothing.
template <class Interface, class Entry>
Interface* Offered(Entry* entry) {
  if constexpr (std::is_base_of_v<Interface, Entry>)
    return entry;
  else
    return dynamic_cast<Interface*>(entry);
}

using TEntry = TRoutingSubscribers::TEntry;

template <class Interface>
Interface* Offered(const TEntry& entry) {
  if constexpr (std::is_same_v<Interface, IRoteamentoNotifiable>)
    return entry.pRouting;
  else
    return Offered<Interface>(entry.pListener);
}

// A list's slot as the walk keeps it while it calls out: the listener itself, or the main list's entry with what it
// offers looked up.
template <class Listener>
Listener* Resolved(Listener* slot) {
  return slot;
}
inline TEntry Resolved(TEntry& slot) {
  if (!slot.bResolved) {
    slot.pRouting = dynamic_cast<IRoteamentoNotifiable*>(slot.pListener);
    slot.bAlarm = dynamic_cast<IRoutingAlarmListener*>(slot.pListener) != nullptr;
    slot.bResolved = true;
  }
  return slot;
}

template <class Listener>
Listener* ListenerOf(Listener* slot) {
  return slot;
}
inline IRoutingListener* ListenerOf(const TEntry& slot) { return slot.pListener; }

// A call that wants to know more of the entry than its interface gets the slot too.
template <class Interface, class Slot, class Call>
void CallListener(Call& call, Interface& listener, const Slot& slot) {
  if constexpr (std::is_invocable_v<Call&, Interface&, const Slot&>)
    call(listener, slot);
  else
    call(listener);
}

struct TCastFailure : std::exception {
  const char* what() const noexcept override { return "Invalid interface cast"; }
};

// Forms F (forward) and B (backward): every listener must offer the interface, and one that does not, or whose call
// throws, is removed. The name reported is that of the last listener that offered the interface.
template <class Interface, class Slot, class Call>
void WalkStrict(std::vector<Slot>& list, bool bForward, std::string_view prefix, const TCallTiming& timing,
                Call&& call) {
  TListenerName lastName;
  TCallClock clock;
  int i = bForward ? 0 : static_cast<int>(list.size()) - 1;
  while (bForward ? i < static_cast<int>(list.size()) : i >= 0) {
    if (i >= static_cast<int>(list.size())) {  // a listener removed others during a backward walk
      i = static_cast<int>(list.size()) - 1;
      continue;
    }
    const auto slot = Resolved(list[i]);
    auto* entry = ListenerOf(slot);
    Interface* listener = Offered<Interface>(slot);
    try {
      if (!listener && entry) throw TCastFailure();
      lastName = TListenerName(listener);
      if (!listener) throw TCastFailure();
      TimeCall(timing, lastName, clock, [&] { CallListener(call, *listener, slot); });
    } catch (const std::exception& error) {
      clock.Drop();
      if (i < static_cast<int>(list.size()) && ListenerOf(list[i]) == entry) list.erase(list.begin() + i);
      ReportFailure(prefix, i, lastName, error);
      if (!bForward) --i;
      continue;
    }
    bForward ? ++i : --i;
  }
}

// Forms S (forward) and BS (backward): listeners that do not offer the interface are passed over, or served by the
// fallback when there is one.
template <class Interface, class Slot, class Call, class Fallback>
void WalkOffered(std::vector<Slot>& list, bool bForward, std::string_view prefix, const TCallTiming& timing,
                 Call&& call, Fallback&& fallback) {
  TCallClock clock;
  int i = bForward ? 0 : static_cast<int>(list.size()) - 1;
  while (bForward ? i < static_cast<int>(list.size()) : i >= 0) {
    if (i >= static_cast<int>(list.size())) {
      i = static_cast<int>(list.size()) - 1;
      continue;
    }
    const auto slot = Resolved(list[i]);
    auto* entry = ListenerOf(slot);
    TListenerName name;
    try {
      if (Interface* listener = Offered<Interface>(slot)) {
        name = TListenerName(listener);
        TimeCall(timing, name, clock, [&] { CallListener(call, *listener, slot); });
      } else if (entry) {
        clock.Drop();
        fallback(*entry, name);
      }
    } catch (const std::exception& error) {
      clock.Drop();
      if (i < static_cast<int>(list.size()) && ListenerOf(list[i]) == entry) list.erase(list.begin() + i);
      ReportFailure(prefix, i, name, error);
      if (!bForward) --i;
      continue;
    }
    bForward ? ++i : --i;
  }
}

template <class Interface, class Slot, class Call>
void WalkOffered(std::vector<Slot>& list, bool bForward, std::string_view prefix, const TCallTiming& timing,
                 Call&& call) {
  WalkOffered<Interface>(list, bForward, prefix, timing, std::forward<Call>(call), [](auto&, TListenerName&) {});
}

// A listener of the main list that offers only the routing interface hears of a broker change as an account change
// of the whole broker.
inline auto AccountChangeFallback(TCorretora* Corretora) {
  return [Corretora](IRoutingListener& entry, TListenerName& name) {
    if (auto* listener = dynamic_cast<IRoteamentoNotifiable*>(&entry)) {
      name = TListenerName(listener);
      listener->OnAccountChange(Corretora, nullptr);
    }
  };
}

// Form C: the collection defers removals until its walk ends.
template <class Listener, class Call>
void WalkCollection(TSubscriberCollection<Listener>* collection, std::string_view prefix, Call&& call) {
  if (!collection) return;
  for (auto& item : *collection) {
    try {
      call(*item.m_pValue);
    } catch (const std::exception& error) {
      collection->DeleteAt(collection->IndexOf(item.m_pValue));
      TExceptionObject::SilentException(nullptr,
                                        std::string(prefix) + NameOf(item.m_pValue) + " ERROR=" + error.what());
    }
  }
}

inline void InvalidateAccountCache(TCorretora* Corretora) {
  if (Corretora) Corretora->Accounts().InvalidateAllAccountCache();
}

constexpr bool c_bForward = true;
constexpr bool c_bBackward = false;

}  // namespace velmar::subscriber_walk
