// Readers of the packed records inside market-data messages. Each moves the reader past what it read, and throws
// EReadError, with the reader left where it was, when the message ends too soon.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/market/serie_items.h"

namespace velmar {

class TByteReader;
class TByteWriter;

inline constexpr std::size_t c_nPackedTradeSize = 45;
inline constexpr std::size_t c_nPackedQuoteSize = 105;
inline constexpr std::size_t c_nPackedDailySize = 285;
inline constexpr std::size_t c_nPackedPriceActionSize = 74;
inline constexpr std::size_t c_nPackedVolumeQuoteSize = 112;

// An agent number beyond a million, either way, reads as 0.
constexpr std::int32_t PlausibleAgent(std::int32_t agent) {
  constexpr std::int32_t limit = 1'000'000;
  return agent > limit || agent < -limit ? 0 : agent;
}

IntraSignal ReadIntraSignal(TByteReader& in);
QuoteRec ReadQuoteRec(TByteReader& in);
DailyQuoteRec ReadDailyQuoteRec(TByteReader& in);
PriceActionRec ReadPriceActionRec(TByteReader& in);
// Its date is not sent: it gets the server's current day.
VolumeQuoteRec ReadVolumeQuoteRec(TByteReader& in);

// The server time in the payload of an alive message.
TDateTime AliveServerTime(TByteSpan payload);

// A 16-bit byte count, then UTF-8. Bytes that are not UTF-8 are reported, skipped, and read as the empty text.
std::string BufferReadString2UTF8(TByteReader& in);
// Throws EWriteError for a text of more than 65,535 bytes.
void BufferWriteString2UTF8(TByteWriter& out, std::string_view text);

}  // namespace velmar
