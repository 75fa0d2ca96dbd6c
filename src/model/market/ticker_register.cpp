/*
 * Moves and queries the subscription states that a connection holds for one asset. After a
 * disconnection the two Unsubscribe methods turn what was sent into what is still to be sent,
 * without dropping any entry. Nothing here locks, so the calls belong on the thread that owns the
 * register.
 */
#include "model/market/ticker_register.h"

#include <algorithm>
#include <ranges>

#include "platform/numbers.h"

namespace velmar {

using enum TSubscriptionState;

std::string SubscriptionStateToStr(TSubscriptionState state) { return EnumStem(state).value_or(EnumName(state)); }

void TTickerRegister::UnsubscribeAllSeries() {
  for (auto& serie : Series | std::views::values) serie.bSubscribed = false;
}

void TTickerRegister::UnsubscribeAllIVRank() {
  for (auto& state : IVRanks | std::views::values) {
    // An inactive rank must stay inactive, or the renewal would request something that nobody
    // wants.
    if (IsSubscriptionActive(state)) state = ssUnsubscribed;
  }
}

bool TTickerRegister::IsSubscribedToAny() const {
  return IsOneOf(ssSubscribed, TinyBookState, TunnelState, IcebergState) ||
         std::ranges::any_of(Series | std::views::values, &TDataSerieSubscribeState::bSubscribed) ||
         std::ranges::count(IVRanks | std::views::values, ssSubscribed) > 0;
}

bool TTickerRegister::CanSubscribeAll() const {
  // One state waiting to be sent, or one unsent series, is enough.
  return Series.empty() || IsOneOf(ssUnsubscribed, TinyBookState, TunnelState, IcebergState) ||
         !std::ranges::all_of(Series | std::views::values, &TDataSerieSubscribeState::bSubscribed);
}

int TSubscribeActionRecFrequencyComparer::Compare(const TSubscribeActionRec& left,
                                                  const TSubscribeActionRec& right) const {
  // Equal frequencies compare as 0 in both directions, as a sort's predicate requires.
  const int ascending = CompareValue(Ord(left.fsuFrequency), Ord(right.fsuFrequency));
  return bDescending ? -ascending : ascending;
}

std::string RequestIDToLogText(std::int64_t id) { return " RequestID=" + std::to_string(id); }

}  // namespace velmar
