// A map that keeps its pairs in order of addition, with constant-time lookup and removal. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace velmar {

// Adding or removing invalidates iterators and the pointers that Find gave out. A value whose address must last is
// held by std::unique_ptr. Changes() counts the pairs added, replaced and removed, so that a caller that keeps what it
// found can tell that it is still what the map holds; a value changed in place through an iterator is not counted.
template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class TListMap {
 public:
  using TPair = std::pair<K, V>;

  // Throws, and changes nothing, when the key is present.
  V& Add(K key, V value) {
    if (!m_dctIndexes.try_emplace(key, m_lstValues.size()).second) throw EListError("Duplicates not allowed");
    ++m_nChanges;
    return m_lstValues.emplace_back(std::move(key), std::move(value)).second;
  }

  // A replaced value keeps its place in the order.
  V& AddOrSetValue(K key, V value) {
    if (V* present = Find(key)) {
      ++m_nChanges;
      return *present = std::move(value);
    }
    return Add(std::move(key), std::move(value));
  }

  const V* Find(const K& key) const {
    const auto index = m_dctIndexes.find(key);
    return index == m_dctIndexes.end() ? nullptr : &m_lstValues[index->second].second;
  }
  V* Find(const K& key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
  bool ContainsKey(const K& key) const { return m_dctIndexes.contains(key); }

  // Moves the last pair into the gap, and hands the removed value back to the caller.
  std::optional<V> Remove(const K& key) {
    const auto index = TakeIndex(key);
    if (!index) return std::nullopt;
    ++m_nChanges;
    std::optional<V> removed(std::move(m_lstValues[*index].second));
    if (*index + 1 < m_lstValues.size()) {
      m_lstValues[*index] = std::move(m_lstValues.back());
      m_dctIndexes[m_lstValues[*index].first] = *index;
    }
    m_lstValues.pop_back();
    return removed;
  }

  // As Remove, but the other pairs keep their order, at a cost that grows with their number.
  std::optional<V> RemoveStable(const K& key) {
    const auto index = TakeIndex(key);
    if (!index) return std::nullopt;
    ++m_nChanges;
    std::optional<V> removed(std::move(m_lstValues[*index].second));
    m_lstValues.erase(m_lstValues.begin() + *index);
    for (auto i = *index; i < m_lstValues.size(); ++i) m_dctIndexes[m_lstValues[i].first] = i;
    return removed;
  }

  // The map is already empty when the values are destroyed, so their destructors may look into it.
  void Clear() {
    ++m_nChanges;
    m_dctIndexes.clear();
    std::vector<TPair>().swap(m_lstValues);
  }

  std::size_t Count() const { return m_lstValues.size(); }
  std::uint64_t Changes() const { return m_nChanges; }
  bool IsEmpty() const { return m_lstValues.empty(); }
  const TPair& At(std::size_t index) const { return m_lstValues.at(index); }

  auto Keys() const { return std::views::keys(m_lstValues); }
  auto Values() { return std::views::values(m_lstValues); }
  auto Values() const { return std::views::values(m_lstValues); }

  // A key must not be changed through these.
  auto begin() { return m_lstValues.begin(); }
  auto end() { return m_lstValues.end(); }
  auto begin() const { return m_lstValues.begin(); }
  auto end() const { return m_lstValues.end(); }

 private:
  std::optional<std::size_t> TakeIndex(const K& key) {
    const auto node = m_dctIndexes.extract(key);
    return node ? std::optional(node.mapped()) : std::nullopt;
  }

  std::vector<TPair> m_lstValues;
  std::unordered_map<K, std::size_t, Hash, Equal> m_dctIndexes;
  std::uint64_t m_nChanges = 0;
};

}  // namespace velmar
