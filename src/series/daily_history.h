// An asset's daily bars, as its quote and its adjustments use them. The asset's calculation data provides it, on the
// calculation thread.
#pragma once

#include <cstdint>
#include <optional>

#include "model/market/serie_items.h"

namespace velmar {

// Whether prices are adjusted for corporate events.
enum class TBarPrices : std::uint8_t { Raw, Adjusted };

class IDailyHistory {
 public:
  virtual std::int32_t GetAbsoluteDailyCount() = 0;
  // Bars are numbered from the oldest, 0.
  virtual DailyQuoteRec GetDailyBar(std::int32_t nIndex, TBarPrices prices) = 0;
  virtual std::optional<IntraSignal> GetLastTrade() = 0;
  // Adds or replaces the bar of that market day: the index written, or -1.
  virtual std::int32_t AddQuoteDaily(const DailyQuoteRec& Quote, TDateTime dtMarket) = 0;

  // The index of the last bar whose date passes `isEarlier`, which must hold for the older bars only; -1 for none.
  template <class Predicate>
  std::int32_t FindLastBar(Predicate&& isEarlier) {
    std::int32_t low = 0;
    for (std::int32_t high = GetAbsoluteDailyCount(); low < high;) {
      const std::int32_t middle = low + (high - low) / 2;
      if (isEarlier(GetDailyBar(middle, TBarPrices::Raw).dtDate)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low - 1;
  }

 protected:
  ~IDailyHistory() = default;
};

}  // namespace velmar
