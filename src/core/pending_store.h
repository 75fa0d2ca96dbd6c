// Work on its way to another thread, with at most one item per key: a newer item is merged into the one that waits,
// which keeps its place. Any thread may add, and only the first item of a burst wakes the receiver, who owns the store.
// The places of the items taken are kept for those that follow, so that a steady stream of keys that open items of
// their own allocates no place for them.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/message_queue.h"

namespace velmar {

template <class Key, class Item, class Hash = std::hash<Key>>
class TPendingStore : public TMessageHandlerBase {
 public:
  TPendingStore(TReceiver receiver, TMessageID id) : TMessageHandlerBase(receiver, id, "TPendingStore.m_Timer") {}

  // `merge(Item& waiting, Item& newer)` runs under the lock, so it must not log or post. What it leaves in `newer` is
  // released after the lock. The key may be a part of the item.
  template <class Merge>
  void Send(const Key& key, Item&& item, Merge&& merge) {
    std::optional<Item> merged;
    auto lock = Lock();
    if (auto* waiting = Waiting(key)) {
      merge(waiting->second, merged.emplace(std::move(item)));
      return;
    }
    m_qOrder.push_back(Place(key, std::move(item)));
    FinishSend(lock, m_qOrder.size() == 1, "TPendingStore.Send: Failed | ");
  }

  // Hands over a part of an item: `merge(Item& waiting, Part& part)` when an item waits for the key, and otherwise
  // `make(Part&& part)`, which makes the item. Both run under the lock, so they must not log or post. What merge
  // leaves in the part is released by the caller, after the lock.
  template <class Part, class Merge, class Make>
  void SendPart(const Key& key, Part&& part, Merge&& merge, Make&& make) {
    auto lock = Lock();
    if (auto* waiting = Waiting(key)) return merge(waiting->second, part);
    m_qOrder.push_back(Place(key, make(std::forward<Part>(part))));
    FinishSend(lock, m_qOrder.size() == 1, "TPendingStore.Send: Failed | ");
  }

  // The newer item takes the place of the waiting one.
  void Send(const Key& key, Item&& item) {
    Send(key, std::move(item), [](Item& waiting, Item& newer) { std::swap(waiting, newer); });
  }

  // The oldest item.
  std::optional<Item> Get() {
    const auto lock = Lock();
    if (m_qOrder.empty()) return std::nullopt;
    const auto oldest = m_dctItems.find(m_qOrder.front()->first);
    m_qOrder.pop_front();
    return TakeOut(oldest);
  }

  // The oldest item, for a receiver that takes the store until it is empty: from the first item that it takes, senders
  // leave it alone until it finds the store empty here or calls Resend, as while a queue is taken in batches (see
  // core/message_queue.h).
  std::optional<Item> GetWhileDraining() {
    const auto lock = Lock();
    m_bDraining = !m_qOrder.empty();
    if (m_qOrder.empty()) return std::nullopt;
    const auto oldest = m_dctItems.find(m_qOrder.front()->first);
    m_qOrder.pop_front();
    return TakeOut(oldest);
  }

  // Withdraws the key's item. Unlike the others, this searches the store.
  std::optional<Item> Extract(const Key& key) {
    const std::lock_guard lock(m_csMutex);
    const auto found = m_dctItems.find(key);
    if (found == m_dctItems.end()) return std::nullopt;
    m_qOrder.erase_if([entry = &*found](auto* waiting) { return waiting == entry; });
    return TakeOut(found);
  }

  // Withdraws the items whose key passes `matches`, which runs under the lock. The oldest comes first.
  template <class Predicate>
  std::vector<Item> ExtractIf(Predicate&& matches) {
    std::vector<Item> items;
    const std::lock_guard lock(m_csMutex);
    m_qOrder.erase_if([&](auto* entry) {
      if (!matches(entry->first)) return false;
      items.push_back(std::move(m_dctItems.extract(entry->first).mapped()));
      return true;
    });
    m_pLastSent = nullptr;
    m_bHasData = !m_qOrder.empty();
    return items;
  }

  bool Contains(const Key& key) const {
    const std::lock_guard lock(m_csMutex);
    return m_dctItems.contains(key);
  }

  std::size_t Count() const {
    const auto lock = Lock();
    return m_qOrder.size();
  }

 private:
  using TItems = std::unordered_map<Key, Item, Hash>;

  // Under the lock. The item that waits for the key, if any. A sender that merges into one series' item again and
  // again, as a flood's daily bars do, finds it without hashing the key.
  typename TItems::value_type* Waiting(const Key& key) {
    if (m_pLastSent != nullptr && m_pLastSent->first == key) return m_pLastSent;
    const auto found = m_dctItems.find(key);
    m_pLastSent = found == m_dctItems.end() ? nullptr : &*found;
    return m_pLastSent;
  }

  // Under the lock. A new key's item, in a place that an item taken before left, when there is one.
  typename TItems::value_type* Place(const Key& key, Item&& item) {
    if (m_lstSpare.empty()) return m_pLastSent = &*m_dctItems.emplace(key, std::move(item)).first;
    auto node = std::move(m_lstSpare.back());
    m_lstSpare.pop_back();
    node.key() = key;
    node.mapped() = std::move(item);
    return m_pLastSent = &*m_dctItems.insert(std::move(node)).position;
  }

  std::optional<Item> TakeOut(typename TItems::iterator place) {
    if (&*place == m_pLastSent) m_pLastSent = nullptr;
    auto node = m_dctItems.extract(place);
    std::optional<Item> item(std::move(node.mapped()));
    if (m_lstSpare.size() < c_nSparePlaces) m_lstSpare.push_back(std::move(node));
    m_bHasData = !m_qOrder.empty();
    return item;
  }

  // The places kept for new keys; what is left in them has been moved from.
  static constexpr std::size_t c_nSparePlaces = 16;

  TItems m_dctItems;
  TRingQueue<typename TItems::value_type*> m_qOrder;
  std::vector<typename TItems::node_type> m_lstSpare;
  typename TItems::value_type* m_pLastSent = nullptr;  // the item that the last send found or placed, while it waits
};

// Opens a handler. Senders wake the receiver only for an empty store, so a handler that leaves items behind has to ask
// for the next wake-up itself, also when it ends in an exception.
class TResendOnExit {
 public:
  explicit TResendOnExit(TMessageHandlerBase& store, std::uint32_t nTimeout = 0)
      : m_Store(store), m_nTimeout(nTimeout) {}
  ~TResendOnExit() { m_Store.Resend(m_nTimeout); }
  TResendOnExit(const TResendOnExit&) = delete;
  TResendOnExit& operator=(const TResendOnExit&) = delete;

 private:
  TMessageHandlerBase& m_Store;
  const std::uint32_t m_nTimeout;
};

}  // namespace velmar
