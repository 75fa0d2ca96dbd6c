// What the bar series built over a base series share while they build: reading the base's items and reporting the
// progress of a build. Used on the calculation thread by the series that build.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/market/page_data_serie.h"
#include "model/market/serie_items.h"
#include "platform/numbers.h"

namespace velmar {

class TCustomDataSerie;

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

}  // namespace velmar
