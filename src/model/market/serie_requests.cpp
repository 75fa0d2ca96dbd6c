/*
 * Builds the log texts of series requests.
 */
#include "model/market/serie_requests.h"

#include <fmt/format.h>

#include "core/enum_texts.h"
#include "core/log_text.h"

namespace velmar {

std::string SerieRequestOriginToStr(TSerieRequestOrigin origin) {
  // Eight is a minimum width, so a longer name would be kept whole and push the next column along.
  return IsKnownEnum(origin) ? fmt::format("{:<8}", BareEnumName(origin)) : "";
}

std::string TDataSerieSubscribeRequest::ToString() const {
  return DataSerieID.ToString() + " Frequency=" + FrequencySerieUpdateToStr(fsuFrequency);
}

std::string DataSerieRangeToStr(const DataSerieRequest& request) {
  // The batch count appears only when the list exists: 500 candles give "[500]" without a list,
  // "[500/0]" with an empty one and "[500/3]" with three batches.
  const std::string batches = request.lstBatches ? fmt::format("/{}", request.lstBatches->size()) : "";
  return fmt::format("{}[{} - {}][{}{}]", request.DataSerieID.ToString(), request.qidBegin.ToString(),
                     request.qidEnd.ToString(), request.nCandles, batches);
}

std::string DataSerieChecksumRequestToStr(const DataSerieChecksumRequest& request) {
  return fmt::format("DataSerieID={} Start={} RebuildCount={}", request.DataSerieID.ToString(),
                     DateTimeToLogStr(request.dtStart), request.nRebuildCount);
}

}  // namespace velmar
