// An ordered list of listeners, which it does not own. Used on its owner's thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "logging/log.h"
#include "platform/clock.h"
#include "platform/exceptions.h"

namespace velmar {

enum class TWalkOrder : std::uint8_t { Forward, Reverse };
enum class TDuplicates : std::uint8_t { Refuse, Allow };

namespace detail {
void LogIfSlowSubscriber(std::string_view function, std::string_view name, std::int64_t duration);
void LogIfSlowWalk(std::string_view function, int count, std::int64_t duration);
void ReportFailedSubscriber(std::string_view function, std::string_view name);
}  // namespace detail

template <class Listener>
struct TSubscriberItem {
  std::string strName;
  Listener* pValue;
};

template <class Listener>
class TListSubscriber {
 public:
  using TItem = TSubscriberItem<Listener>;

  TListSubscriber() = default;
  TListSubscriber(const TListSubscriber&) = delete;
  TListSubscriber& operator=(const TListSubscriber&) = delete;
  ~TListSubscriber() {
    for (TWalk* walk = m_pWalk; walk; walk = walk->pOuter) walk->pList = nullptr;
  }

  // The new index; -1 for null and for a refused duplicate.
  int Add(Listener* subscriber, TDuplicates duplicates = TDuplicates::Refuse) {
    if (!subscriber || (duplicates == TDuplicates::Refuse && Contains(subscriber))) return -1;
    m_lstItems.push_back(std::make_shared<const TItem>(TItem{GetInterfaceClassName(subscriber), subscriber}));
    return Count() - 1;
  }

  // Both give the index that the listener had, or -1.
  int Remove(const Listener* subscriber) { return DeleteIfFound(IndexOf(subscriber)); }
  int Remove(const TItem& item) {
    return DeleteIfFound(FindIndex([&](const TItem& listed) { return &listed == &item; }));
  }

  void Delete(int index) {
    CheckIndex(index, Count());
    m_lstItems.erase(m_lstItems.begin() + index);
    for (TWalk* walk = m_pWalk; walk; walk = walk->pOuter) {
      if (index < walk->nBoundary) --walk->nBoundary;
    }
  }

  void Clear() {
    while (!IsEmpty()) Delete(Count() - 1);
  }

  int IndexOf(const Listener* subscriber) const {
    return FindIndex([&](const TItem& listed) { return listed.pValue == subscriber; });
  }
  bool Contains(const Listener* subscriber) const { return IndexOf(subscriber) >= 0; }
  int Count() const { return static_cast<int>(m_lstItems.size()); }
  bool IsEmpty() const { return m_lstItems.empty(); }
  // Valid until that listener is removed.
  const TItem& operator[](int index) const { return *CheckedAt(m_lstItems, index); }

  // Calls `action(Listener&)` for each. A listener that throws is dropped and reported, and slow ones are logged, under
  // the name `function`. The action may add and remove listeners, and even destroy the list.
  template <class Action>
  void ForEachSubscriber(std::string_view function, TWalkOrder order, Action&& action) {
    const TStopwatch wholeWalk;
    TWalk walk(*this, order);
    while (const auto item = walk.Next()) {
      const TStopwatch call;
      try {
        action(*item->pValue);
        detail::LogIfSlowSubscriber(function, item->strName, call.ElapsedNanos());
      } catch (...) {
        if (walk.pList) Remove(*item);
        detail::ReportFailedSubscriber(function, item->strName);
      }
    }
    detail::LogIfSlowWalk(function, walk.pList ? Count() : 0, wholeWalk.ElapsedNanos());
  }

  // As safe a walk for a notifier with log texts of its own: `visit(const TItem&)`, with nothing timed or caught.
  template <class Visit>
  void ForEachItem(TWalkOrder order, Visit&& visit) {
    TWalk walk(*this, order);
    while (const auto item = walk.Next()) visit(*item);
  }

 private:
  // A walk in progress. The list keeps its place right when items go.
  struct TWalk {
    TWalk(TListSubscriber& list, TWalkOrder order)
        : pList(&list), pOuter(list.m_pWalk), Order(order), nBoundary(order == TWalkOrder::Forward ? 0 : list.Count()) {
      list.m_pWalk = this;
    }
    ~TWalk() {
      if (pList) pList->m_pWalk = pOuter;
    }

    std::shared_ptr<const TItem> Next() {
      if (!pList) return nullptr;
      if (Order == TWalkOrder::Forward) return nBoundary < pList->Count() ? pList->m_lstItems[nBoundary++] : nullptr;
      return nBoundary > 0 ? pList->m_lstItems[--nBoundary] : nullptr;
    }

    TListSubscriber* pList;
    TWalk* pOuter;
    TWalkOrder Order;
    int nBoundary;  // between the visited items and the others
  };

  int FindIndex(auto matches) const {
    const auto found = std::ranges::find_if(m_lstItems, [&](const auto& item) { return matches(*item); });
    return found != m_lstItems.end() ? static_cast<int>(found - m_lstItems.begin()) : -1;
  }

  int DeleteIfFound(int index) {
    if (index >= 0) Delete(index);
    return index;
  }

  // Shared with the walks, which still need the name of a listener that left during its own call.
  std::vector<std::shared_ptr<const TItem>> m_lstItems;
  TWalk* m_pWalk = nullptr;
};

// Takes out of a plain list of listeners the one that failed in its call at `index`: from that place when it is still
// there, else from wherever its call moved it, and not at all when it left. `same(entry)` says whether an entry is it.
// A walk that then stays at `index` calls the listener that took its place next.
template <class Entries, class Same>
void EraseFailedListener(Entries& entries, std::size_t index, Same&& same) {
  if (index < entries.size() && same(entries[index])) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  } else if (const auto found = std::ranges::find_if(entries, same); found != entries.end()) {
    entries.erase(found);
  }
}

// One list of listeners per key.
template <class K, class Listener, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class TSubscriberDictionary {
 public:
  // False for null and for a listener that the key already has.
  bool Add(const K& key, Listener* subscriber) { return subscriber && m_dctSubscribers[key].Add(subscriber) >= 0; }

  // A key goes with its last listener.
  bool Remove(const K& key, const Listener* subscriber) {
    auto* list = GetSubscribers(key);
    if (!list || list->Remove(subscriber) < 0) return false;
    if (list->IsEmpty()) m_dctSubscribers.erase(key);
    return true;
  }

  // Null when the key has no listeners; valid until its last one is removed.
  TListSubscriber<Listener>* GetSubscribers(const K& key) {
    const auto found = m_dctSubscribers.find(key);
    return found != m_dctSubscribers.end() ? &found->second : nullptr;
  }

 private:
  std::unordered_map<K, TListSubscriber<Listener>, Hash, Equal> m_dctSubscribers;
};

}  // namespace velmar
