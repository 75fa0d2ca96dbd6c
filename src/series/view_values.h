// What the two price views (the connector thread's chart view and the calculation thread's view) share in reading
// and keeping values for the strategy runtime. A view owns its own `TStrategyValues` and uses it on its own thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velmar {

// The values that a strategy keeps beside the bars of a view, under keys 6 to 13. Nothing is allocated before the
// first value is kept.
class TStrategyValues {
 public:
  static constexpr std::int64_t c_nFirstKey = 6;
  static constexpr std::int64_t c_nLastKey = 13;
  static bool IsKey(std::int64_t nKey) { return nKey >= c_nFirstKey && nKey <= c_nLastKey; }

  // False, with 0, for a key or bar that holds no value.
  bool Get(std::int64_t nKey, std::int32_t nPos, double& dValue) const;
  // Sizes the key's values to the view's `nCount` bars, new ones 0, and keeps `dValue` at `nPos` when that is one of
  // them. Another key is ignored.
  void Set(std::int64_t nKey, std::int32_t nPos, double dValue, std::int32_t nCount);
  // Frees every key's values; the keys stay.
  void Clear();
  // Forgets the keys as well.
  void Release() { m_dctValues.reset(); }
  // Where the values are, for a log line; 0 before the first one.
  std::uintptr_t Address() const;

 private:
  std::optional<std::map<std::int64_t, std::vector<double>>> m_dctValues;
};

// Runs `read` with a view's cursor at `nPos`, after `reindex` has followed it, and then puts the cursor and its
// index back, also when `read` throws.
template <class Reindex, class Read>
auto ReadAtCursor(std::int32_t& nIndex, std::int32_t& nIndexIndex, std::int32_t nPos, Reindex&& reindex, Read&& read) {
  struct TRestore {
    std::int32_t& nIndex;
    std::int32_t& nIndexIndex;
    std::int32_t nOldIndex;
    std::int32_t nOldIndexIndex;
    ~TRestore() {
      nIndex = nOldIndex;
      nIndexIndex = nOldIndexIndex;
    }
  } const restore{nIndex, nIndexIndex, nIndex, nIndexIndex};
  nIndex = nPos;
  reindex();
  return read();
}

}  // namespace velmar
