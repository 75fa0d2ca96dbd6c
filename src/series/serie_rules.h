// The rules that every series level keeps: the offsets and factors it accepts, and the lines that show how two
// stored items that should be equal differ. Free of state, so any thread may use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "model/market/serie_identifier.h"
#include "model/market/serie_items.h"

namespace velmar {

// How a view's visible range changed.
VELMAR_ENUM(RangeChangeType, std::uint8_t, rcNone, rcUserChange, rcIntervalChange);

std::string RangeChangeTypeToStr(RangeChangeType value);

// Both bounds are inclusive.
void GetSerieOffsetLimits(std::uint8_t Level, std::int32_t& Min, std::int32_t& Max);
void GetSerieFactorLimits(std::uint8_t Level, std::int32_t& Min, std::int32_t& Max);
// The calculation side asks this of a requested series before it creates it.
bool IsValidSerieConfig(std::uint8_t Level, std::int32_t Offset, std::int32_t Factor);

// Every subscriber wants real time.
template <class Subscriber>
TFrequencySerieUpdate GetSubscriberFrequency(const Subscriber&) {
  return TFrequencySerieUpdate::fsuRealTime;
}

// One checksum log line for each field in which the two items differ; a_strA and a_strB name where each came from.
void WriteDifferenceBetweenQuotes(const QuoteRec& A, const QuoteRec& B, std::string_view a_strA,
                                  std::string_view a_strB);
void WriteDifferenceBetweenPriceActions(const PriceActionRec& A, const PriceActionRec& B, std::string_view a_strA,
                                        std::string_view a_strB);

}  // namespace velmar
