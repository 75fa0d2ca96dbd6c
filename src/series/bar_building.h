// What the bar series built over a base series share while they build: reading the base's items and reporting the
// progress of a build. Used on the calculation thread by the series that build.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "model/market/market_session.h"
#include "model/market/page_data_serie.h"
#include "model/market/serie_items.h"
#include "platform/numbers.h"

namespace velmar {

class TCustomDataSerie;
class IPriceSerieData;

// One base trade that a builder takes in on its own: the trade, the session of its day and the builder's last bar.
struct TTradeToAdd {
  IntraSignal trade;
  TMarketSession session;
  std::optional<QuoteRec> last;
};

// 0 when there is nothing to build from, -1 for an index outside the base, else 1 with `out` filled.
std::int32_t ReadTradeToAdd(TPageDataSerie* base, TPageDataSerie* own, IPriceSerieData& data, std::int32_t nIndex,
                            TTradeToAdd& out);

// A copy of item nIndex of a series, which must hold it.
template <SerieItemRecord T>
T ItemOf(TPageDataSerie& serie, std::int32_t nIndex) {
  return ItemAs<T>(serie.GetItem(nIndex));
}

// To d decimal digits, halves to even.
inline double RoundPrice(double value, std::int32_t nDigits) { return RoundTo(value, -nDigits); }

// A build reports round(index / count × 100) each time it grows, and never 100 before it ends.
class TBuildProgress {
 public:
  explicit TBuildProgress(TCustomDataSerie& serie) : m_Serie(serie) {}
  void Step(std::int32_t nIndex, std::int32_t nCount);
  void Done();

 private:
  TCustomDataSerie& m_Serie;
  std::int64_t m_nLast = 0;
};

// Where the time bars of a session step from, and so where their close timer counts from: the whole hour of the
// session's display open, so that bars of an hour run from 10:00 to 11:00 in a session that opens at 09:30.
TDateTime TimeBarsAnchor(const TMarketSession& session);

// The base of a full build, or null, the build then done, when there is nothing to build from or into.
TPageDataSerie* BaseToBuildFrom(TPageDataSerie* base, TPageDataSerie* own, TBuildProgress& progress);

}  // namespace velmar
