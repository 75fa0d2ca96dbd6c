// Reads the tagged fields of a ticker-information message. For the client thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/market/ticker_info.h"

namespace velmar {

class TProtocolFieldDecoder;

// Fills `item`, whose asset is set, from the tag count on, and returns the tags that it met. It stops at a status that
// says that the server does not know the asset, and calls `onKnown` at any other. A field that cannot be read is
// reported, and what came before it is kept.
std::vector<std::uint16_t> ReadTickerInfoTags(TProtocolFieldDecoder& decoder, TInfoHistoryItem& item, bool bFinal,
                                              const std::function<void()>& onKnown);

// Once an answer is whole: derives what older exchanges leave out, and repairs and reports what cannot be right.
// `tags` and `frameSize` are those of its last message.
void CompleteTickerInfo(TInfoHistoryItem& item, const TExchangeManager& exchanges,
                        const std::vector<std::uint16_t>& tags, std::size_t frameSize);

}  // namespace velmar
