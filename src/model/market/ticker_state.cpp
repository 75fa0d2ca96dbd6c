/*
 * Turns ticker states, change reasons and state-list messages into text, and finds assets in a
 * state list. The log texts give the response's lists as counts, not entries.
 */
#include "model/market/ticker_state.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/constant_texts.h"
#include "platform/text.h"

namespace velmar {

std::string TickerStateToStr(TTickerState state) { return EnumName(state); }

std::string StateChangeReasonToDisplayStr(TStateChangeReason reason) {
  // The enumerator's name forms the key of the text: scrT1 looks up "tr_scrT1". A number outside
  // the enum has no name to look up, so it is shown as scrUnknown.
  return DataFormatText("tr_" + EnumName(IsKnownEnum(reason) ? reason : TStateChangeReason::scrUnknown));
}

int TAssetStateAssetIDList::IndexOf(const TAssetStateAssetID& value) const {
  const auto found = std::ranges::find(*this, value);
  return found == end() ? -1 : static_cast<int>(found - begin());
}

std::string TAssetStateListRequest::ToString() const {
  // Sized beforehand, because transform writes over existing elements and adds none.
  std::vector<std::string> exchanges(arExchanges.size());
  std::ranges::transform(arExchanges, exchanges.begin(), BolsaToStr);
  return fmt::format(" Exchanges=[{}] State={} Subscribe={} Option={}", Join(exchanges, ", "), TickerStateToStr(State),
                     BoolToStr(bSubscribe), BoolToStr(bOption));
}

std::string TAssetStateListResponse::ToString() const {
  return fmt::format(" Exchange={} State={} Added={} Removed={}", BolsaToStr(nExchange), TickerStateToStr(State),
                     lstAdded.size(), lstRemoved.size());
}

}  // namespace velmar
