// How many messages of each kind a decoder has handled, and at what cost. It belongs to its decoder, is used on the
// Krovan client thread with it, and allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

class TMessageHistogram {
 public:
  static constexpr std::size_t c_nSlots = 512;

  void Add(std::size_t slot, std::int64_t nanoseconds, std::size_t bytes);
  void Clear() { m_arEntries = {}; }

  // A titled block of the alive report, with a line for each used slot from `first` up to `end`; empty when there is
  // none. `name` gets the slot's distance from `first`.
  std::string Report(std::string_view title, std::size_t first, std::size_t end, std::string (*name)(int)) const;

 private:
  struct TEntry {
    std::int64_t nTime = 0;
    std::int64_t nCount = 0;
    std::int64_t nBytes = 0;
  };

  std::array<TEntry, c_nSlots> m_arEntries{};
};

// The names of inner types in those reports.
std::string KrovanBrokerMessageName(int innerType);
std::string BackOfficeMessageName(int innerType);

}  // namespace velmar
