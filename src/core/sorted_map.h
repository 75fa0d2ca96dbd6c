// A map in ascending key order whose pairs can also be reached by position. Not thread-safe.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace velmar {

template <class K, class V, class Less = std::less<K>>
class TSortedMap {
 public:
  using TPair = std::pair<K, V>;

  struct TSearchResult {
    bool Found;
    std::size_t Index;  // of the key, or else of the first greater one
  };

  TSearchResult SearchKey(const K& key) const {
    const auto pair = std::ranges::lower_bound(m_lstPairs, key, Less{}, &TPair::first);
    return {pair != m_lstPairs.end() && !Less{}(key, pair->first), static_cast<std::size_t>(pair - begin())};
  }

  void SetValue(V value, K key) {
    if (const auto [found, index] = SearchKey(key); found) {
      m_lstPairs[index].second = std::move(value);
    } else {
      m_lstPairs.emplace(begin() + index, std::move(key), std::move(value));
    }
  }

  void Clear() { m_lstPairs.clear(); }

  std::size_t GetCount() const { return m_lstPairs.size(); }
  const TPair& At(std::size_t index) const { return m_lstPairs.at(index); }
  auto begin() const { return m_lstPairs.begin(); }
  auto end() const { return m_lstPairs.end(); }

 private:
  std::vector<TPair> m_lstPairs;
};

}  // namespace velmar
