// The results of indicators on their way from the calculation thread to the connector thread, in order of arrival.
// Unlike a pending store, an indicator may have several entries waiting (a whole result and the changes made after
// it), so producers walk and edit the entries under the lock, and the handler takes all the entries of one indicator
// at a time. Any thread may edit; the receiver owns the store.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/message_queue.h"

namespace velmar {

template <class Entry>
class TIndicatorResultStore : public TMessageHandlerBase {
 public:
  using TEntries = std::vector<Entry>;

  TIndicatorResultStore(TReceiver receiver, TMessageID id)
      : TMessageHandlerBase(receiver, id, "TIndicatorResultStore.m_Timer") {}

  // `edit(TEntries&)` runs under the lock, so it must neither log nor post. A store that was empty before wakes the
  // receiver once the lock is released. When `edit` throws, what it changed stays and nothing is posted.
  template <class Editor>
  void Edit(Editor&& edit) {
    std::unique_lock lock(m_csMutex);
    const bool wasEmpty = m_lstEntries.empty();
    edit(m_lstEntries);
    if (m_lstEntries.empty()) {
      m_bHasData = false;
      return;
    }
    FinishSend(lock, wasEmpty, "TIndicatorResultStore.Edit: Failed | ");
  }

  // The entries that `take(TEntries&)` removes and returns, under the lock.
  template <class Taker>
  auto Take(Taker&& take) {
    const std::lock_guard lock(m_csMutex);
    auto taken = take(m_lstEntries);
    m_bHasData = !m_lstEntries.empty();
    return taken;
  }

  std::optional<Entry> TakeFirst() {
    return Take([](TEntries& entries) {
      std::optional<Entry> first;
      if (entries.empty()) return first;
      first.emplace(std::move(entries.front()));
      entries.erase(entries.begin());
      return first;
    });
  }

  std::size_t Count() const {
    const std::lock_guard lock(m_csMutex);
    return m_lstEntries.size();
  }

 private:
  TEntries m_lstEntries;
};

// Removes and returns the first entry and every later one of its key, in store order. `sameKey(a, b)` tells whether
// two entries belong to one indicator.
template <class Entry, class SameKey>
std::vector<Entry> TakeKeyGroup(std::vector<Entry>& entries, SameKey&& sameKey) {
  std::vector<Entry> group;
  if (entries.empty()) return group;
  group.push_back(std::move(entries.front()));
  std::size_t kept = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (sameKey(group.front(), entries[i])) {
      group.push_back(std::move(entries[i]));
    } else {
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  return group;
}

}  // namespace velmar
