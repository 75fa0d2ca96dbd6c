/*
 * Bisects bars 0 .. nCount - 1 through the series cursor, keeping every bar before lo failing the
 * test and every bar from hi on passing it.
 */
#include "indicators/market/smc_bars.h"

#include "indicators/classic/classic_bars.h"

namespace velmar {

std::int32_t SMCFirstBar(TCustomCalcSGDB& Serie, const TQuoteIdentifier& q, std::int32_t nCount, bool bLater) {
  std::int32_t lo = 0;
  std::int32_t hi = nCount;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    Serie.GoToIndex(mid);
    const TQuoteIdentifier at = Serie.GetQuoteID();
    if (bLater ? !(at > q) : at < q)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace velmar
