// The file that keeps ticker information between runs, for the main-side stores and the calculation thread's alike.
// It is a sequence of framed records (see record_frames.h), each with a version of its own. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/market/ticker_info.h"
#include "platform/bytes.h"

namespace velmar {

class TByteWriter;

inline constexpr int c_nTickerInfoGeneration = 7;
inline constexpr std::uint8_t c_nTickerInfoVersion = 19;

std::string TickerInfoFilePath(int nGeneration = c_nTickerInfoGeneration);
// The newest generation that exists. The older ones are deleted first; a failure to do so throws.
std::optional<std::string> ChooseTickerInfoFile();

// Whether a record of version 12 or later may still claim that its information came from the server.
enum class TStoredFromServer : std::uint8_t { Ignore, Keep };

// A payload's first byte is its version; a later one than ours reads as ours. Throws EReadError when it is cut short.
// bIsInvalid comes back false. The caller checks nTickSizeDenominator and derives atAtivoType.
TNewTickerInfo DecodeTickerInfo(TByteSpan payload, TStoredFromServer fromServer);
// A payload of the current version, without its frame.
void EncodeTickerInfo(TByteWriter& out, const TNewTickerInfo& Info);

}  // namespace velmar
