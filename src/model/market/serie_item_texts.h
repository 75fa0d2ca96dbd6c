// The one-line log texts of series items. Usable from any thread.
#pragma once

#include <string>
#include <string_view>

#include "model/market/serie_items.h"

namespace velmar {

// The short forms: "[Trade: (date | number | ...)]".
std::string TradeRecToStr(const IntraSignal& trade);
std::string QuoteRecToStr(const QuoteRec& bar);
std::string PriceActionToStr(const PriceActionRec& item);
std::string VolumeQuoteToStr(const VolumeQuoteRec& item);

// Every field as " name=value".
std::string IntraSignalToStr(const IntraSignal& trade);
std::string QuoteSignalToStr(const QuoteRec& bar);
std::string DailyQuoteRecToStr(const DailyQuoteRec& bar);
std::string FullQuoteSignalToStr(const DailyQuoteSignalRec& signal);

// Writes every field to the structured log, as "<prefix>[<number>] <text>: dtDate=...".
void LogFullQuoteSignal(const DailyQuoteSignalRec& signal, std::string_view formatPrefix, std::string_view text,
                        int number);

}  // namespace velmar
