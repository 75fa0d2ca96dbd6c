// An unordered set of listeners, which it does not own, for hot notifications: constant-time lookup and removal, and
// timing statistics per listener. Used on its owner's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/deferred_release.h"
#include "core/guarded.h"
#include "core/memory_pool.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/exceptions.h"

namespace velmar {

struct TStatisticRec {
  void operator+=(const TStatisticRec& other) {
    nHitCount += other.nHitCount;
    nTotal += other.nTotal;
  }

  std::uint32_t nHitCount = 0;
  std::int64_t nTotal = 0;  // nanoseconds
};

// The part of an item that does not depend on the listener's type. Items sit in a deque's blocks: what most listeners
// lack is held by pointer, so that more items fit in a block.
struct TSubscriberRecord {
  void AddStatistic(std::size_t type, std::int64_t nanos) {
    if (!m_arStatistics) m_arStatistics = std::make_unique<TStatisticRec[]>(m_nStatisticTypes);
    CheckedAt(Statistics(), type) += {1, nanos};
  }
  // One per statistic type of the collection once the listener has counted something; empty until then.
  std::span<TStatisticRec> Statistics() const { return {m_arStatistics.get(), m_arStatistics ? m_nStatisticTypes : 0}; }

  // The listener's class, with the name that it was added with in brackets, as statistics and errors show it.
  std::string Name() const;

  std::uintptr_t m_nIdentity = 0;  // tells listeners apart across collections
  // Its name is put together only when a line shows it: each new order subscribes to its asset, and a string of its
  // own took more than the rest of the subscription.
  std::string_view m_strClassName;                // kept for the process
  std::unique_ptr<const std::string> m_pCaption;  // the name it was added with; null for none, as for most
  // Made at the listener's first statistic: many listeners are never called, and until then they have counted nothing.
  std::unique_ptr<TStatisticRec[]> m_arStatistics;
  std::uint32_t m_nStatisticTypes = 0;
  bool m_bSoftDelete = false;  // removed while a walk was running
};

template <class Listener>
struct TSubscriberCollectionItem : TSubscriberRecord {
  Listener* m_pValue = nullptr;
};
// Nine to a block of the deque; with the caption and the statistics held in place it took four.
static_assert(sizeof(TSubscriberCollectionItem<TSubscriberRecord>) == 56);

// Adds up what each listener costs over all its collections, and logs that once a minute. Any thread may use it.
class TSubscriberCollectionLogger {
 public:
  TSubscriberCollectionLogger(std::string name, PerformanceLogType area)
      : m_strName(std::move(name)), m_pltPerformanceType(area) {}

  PerformanceLogType PerformanceType() const { return m_pltPerformanceType; }
  void Aggregate(const std::string& collectionName, std::span<TSubscriberRecord* const> items);
  void Reset();

 private:
  struct TItem {
    std::string strName;
    std::map<std::string, TStatisticRec> dctStatistics;  // by collection
  };

  void LogStatistics(std::int64_t elapsed) const;

  const std::string m_strName;
  const PerformanceLogType m_pltPerformanceType;
  std::mutex m_Lock;
  std::map<std::uintptr_t, TItem> m_dctSubscribers;
  std::int64_t m_nLastPerfLog = GetNanoTickCount();
};

TSubscriberCollectionLogger& MainSubscriberCollectionLogger();

// The statistics of a collection.
class TSubscriberCollectionBase {
 public:
  const std::string& Name() const { return m_strName; }

 protected:
  // The logger must outlive the collection.
  TSubscriberCollectionBase(std::string name, TSubscriberCollectionLogger& logger,
                            std::vector<std::string> statisticTypeNames)
      : m_strName(std::move(name)), m_sclLogger(logger), m_arStatisticTypeNames(std::move(statisticTypeNames)) {}

  TSubscriberRecord NewRecord(std::uintptr_t identity, std::string_view className, std::string_view name) const;
  // The time since the last log when the next is due, which it then counts as done; otherwise 0.
  std::int64_t TakeDuePeriod();
  void LogAndClear(std::span<TSubscriberRecord* const> items, std::int64_t elapsed);

 private:
  std::string DetailText(const TSubscriberRecord& item) const;

  std::string m_strName;
  TSubscriberCollectionLogger& m_sclLogger;
  std::vector<std::string> m_arStatisticTypeNames;
  std::int64_t m_nLastPerfLog = GetNanoTickCount();
};

// Walk it with Notify or `for (auto& item : collection)`. Walks may nest; they visit listeners that are added meanwhile
// and skip those that are removed, whose items stay in place until the outermost walk ends.
template <class Listener>
class TSubscriberCollection : public TSubscriberCollectionBase {
 public:
  using TItem = TSubscriberCollectionItem<Listener>;

  class TEnumerator {
   public:
    explicit TEnumerator(TSubscriberCollection& collection) : m_scCollection(collection) {
      ++m_scCollection.m_nEnumeratorCount;
      ++*this;
    }
    ~TEnumerator() { m_scCollection.EndEnumeration(); }
    TEnumerator(const TEnumerator&) = delete;

    // Valid for the whole walk.
    TItem& operator*() const { return m_scCollection.m_lstValues[m_nIndex]; }
    bool operator==(std::default_sentinel_t) const { return m_nIndex >= m_scCollection.Count(); }
    void operator++() {
      do ++m_nIndex;
      while (*this != std::default_sentinel && (**this).m_bSoftDelete);
    }

   private:
    TSubscriberCollection& m_scCollection;
    int m_nIndex = -1;
  };

  TSubscriberCollection(std::string name, TSubscriberCollectionLogger& logger,
                        std::vector<std::string> statisticTypeNames)
      : TSubscriberCollectionBase(std::move(name), logger, std::move(statisticTypeNames)) {}
  TSubscriberCollection(const TSubscriberCollection&) = delete;

  // False for null and for a listener that is present; one that was removed during the running walk is revived.
  bool Add(Listener* subscriber, std::string_view name = {}) {
    if (!subscriber) return false;
    if (const int index = IndexOf(subscriber); index >= 0) {
      m_lstValues[index].m_bSoftDelete = false;
      return false;
    }
    return GuardedSilent("TSubscriberCollection.Add : ", [&] {
      const auto identity = reinterpret_cast<std::uintptr_t>(subscriber);
      m_lstValues.push_back({NewRecord(identity, ClassNameViewOf(typeid(*subscriber)), name), subscriber});
      m_dctIndexes.emplace(subscriber, Count() - 1);
    });
  }

  // False when it was not subscribed.
  bool Remove(const Listener* subscriber) {
    const auto found = m_dctIndexes.find(subscriber);
    if (found == m_dctIndexes.end() || m_lstValues[found->second].m_bSoftDelete) return false;
    DeleteAt(found->second);
    return true;
  }

  // Removes those of `subscribers` that are subscribed, as Remove of each would, in one pass over the items; those that
  // stay may come in another order than one removal after the other leaves them. Returns how many it removed.
  int RemoveEach(std::span<const Listener* const> subscribers) {
    int removed = 0;
    if (m_nEnumeratorCount > 0) {
      for (const Listener* subscriber : subscribers) removed += Remove(subscriber) ? 1 : 0;
      return removed;
    }
    for (const Listener* subscriber : subscribers) {
      const auto found = m_dctIndexes.find(subscriber);
      if (found == m_dctIndexes.end()) continue;
      TItem& item = m_lstValues[found->second];
      if (std::exchange(item.m_bSoftDelete, true)) continue;  // named twice; marked for the pass below
      ++removed;
    }
    if (removed == 0) return 0;
    if (removed * 2 > Count()) {
      KeepUnmarked();
    } else {
      CloseGaps();
    }
    return removed;
  }

  // Outside a walk the last item moves into the gap.
  void DeleteAt(int index) {
    TItem& item = CheckedAt(m_lstValues, index);
    if (m_nEnumeratorCount > 0) {
      item.m_bSoftDelete = m_bHasSoftDeletes = true;
      return;
    }
    m_dctIndexes.erase(item.m_pValue);
    if (index != Count() - 1) {
      item = std::move(m_lstValues.back());
      m_dctIndexes[item.m_pValue] = index;
    }
    m_lstValues.pop_back();
  }

  bool Contains(const Listener* subscriber) const {
    const int index = IndexOf(subscriber);
    return index >= 0 && !m_lstValues[index].m_bSoftDelete;
  }

  // These still see the listeners removed during the running walk, so a collection in a walk is never empty.
  int IndexOf(const Listener* subscriber) const {
    const auto found = m_dctIndexes.find(subscriber);
    return found != m_dctIndexes.end() ? found->second : -1;
  }
  int Count() const { return static_cast<int>(m_lstValues.size()); }
  TItem& operator[](int index) { return CheckedAt(m_lstValues, index); }

  TEnumerator begin() { return TEnumerator(*this); }
  std::default_sentinel_t end() const { return {}; }

  // The usual notification: calls and times `action(Listener&)` for each, then LogStatistics. A listener that throws
  // is removed and handed to `onError(const TItem&, const std::string& message)`.
  template <class Action, class OnError>
  void Notify(std::size_t statisticType, Action&& action, OnError&& onError) {
    for (TItem& item : *this) {
      const TStopwatch call;
      Guarded([&] { action(*item.m_pValue); },
              [&](const std::string& error) {
                Remove(item.m_pValue);
                onError(item, error);
              });
      item.AddStatistic(statisticType, call.ElapsedNanos());
    }
    LogStatistics();
  }

  // Call it after a walk. It does its work at most every 10 seconds.
  void LogStatistics() {
    const std::int64_t elapsed = TakeDuePeriod();
    if (elapsed == 0 || m_lstValues.empty()) return;
    std::vector<TSubscriberRecord*> items;
    for (TItem& item : m_lstValues) items.push_back(&item);
    LogAndClear(items, elapsed);
  }

 private:
  void EndEnumeration() {
    if (--m_nEnumeratorCount > 0 || !m_bHasSoftDeletes) return;
    m_bHasSoftDeletes = false;
    for (int index = Count() - 1; index >= 0; --index) {
      if (m_lstValues[index].m_bSoftDelete) DeleteAt(index);
    }
  }

  // The host thread adds listeners and hardly frees anything: the nodes come from a pool, not from its slow heap.
  using TIndexes = std::unordered_map<const Listener*, int, std::hash<const Listener*>, std::equal_to<const Listener*>,
                                      TPoolNodeAllocator<std::pair<const Listener* const, int>>>;

  // Moves the items that stay over those marked as removed, keeping their order, and drops the rest at the end. Outside
  // a walk only.
  void CloseGaps() {
    int kept = 0;
    for (int index = 0; index < Count(); ++index) {
      TItem& item = m_lstValues[index];
      if (item.m_bSoftDelete) {
        m_dctIndexes.erase(item.m_pValue);
        continue;
      }
      if (index != kept) {
        m_lstValues[kept] = std::move(item);
        m_dctIndexes[m_lstValues[kept].m_pValue] = kept;
      }
      ++kept;
    }
    m_lstValues.erase(m_lstValues.begin() + kept, m_lstValues.end());
  }

  // When most leave, as a day's orders leave their asset at the end, those that stay move, in their order, to new
  // items and a new index, and the old ones with the items of those that left are given back after the teardown when
  // one is open: they hold only names, statistics and the index's nodes. Outside a walk only.
  void KeepUnmarked() {
    std::deque<TItem> kept;
    TIndexes indexes;
    for (TItem& item : m_lstValues) {
      if (item.m_bSoftDelete) continue;
      indexes.emplace(item.m_pValue, static_cast<int>(kept.size()));
      kept.push_back(std::move(item));
    }
    ReleaseLater(std::exchange(m_lstValues, std::move(kept)));
    ReleaseLater(std::exchange(m_dctIndexes, std::move(indexes)));
  }

  std::deque<TItem> m_lstValues;  // not a vector: adding during a walk must not move the item being called
  TIndexes m_dctIndexes;
  int m_nEnumeratorCount = 0;
  bool m_bHasSoftDeletes = false;
};

}  // namespace velmar
