// A price series, or some items of it, on the way from the calculation thread to the connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/market/serie_identifier.h"

namespace velmar {

class TPageDataSerie;

struct SerieResultRec {
  TDataSerieIdentifier DataSerieID;
  std::shared_ptr<TPageDataSerie> Serie;  // the whole series, or null
  std::vector<TSerieItem> lstQuotes;      // else the items that replace all from nStartQuote on
  std::int32_t nStartQuote = -1;
  bool DuringChecksum = false;
  std::int64_t dtDelay = 0;  // when it was handed over, in nanoseconds of the monotonic clock
};

}  // namespace velmar
