// What a market-data connection has subscribed for one asset. The server forgets everything when the connection
// drops, so the session keeps one of these per asset, on its client thread, and renews it after each login.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/enum_names.h"
#include "model/market/iv_rank.h"
#include "model/market/serie_identifier.h"

namespace velmar {

// Sent to the server; wanted but still to be sent; not wanted.
VELMAR_ENUM(TSubscriptionState, std::uint8_t, ssSubscribed, ssUnsubscribed, ssInactive);

constexpr bool IsSubscriptionActive(TSubscriptionState state) { return state != TSubscriptionState::ssInactive; }
std::string SubscriptionStateToStr(TSubscriptionState state);

struct TDataSerieSubscribeState {
  TDataSerieIdentifier DataSerieID;
  bool bSubscribed = false;  // sent on this connection
  TFrequencySerieUpdate fsuFrequency = TFrequencySerieUpdate::fsuRealTime;

  static TDataSerieSubscribeState Empty() { return {{TAssetIdentifier::Clear(), TSerieLevel::lvNone, 1, 1}}; }
};

// A plain record: the session moves each state as it sends and as requests arrive.
struct TTickerRegister {
  TAssetIdentifier AssetID;
  bool AssetIsValid = false;  // the server knows the asset
  bool Requested = false;     // its dynamic ticker information was asked for
  std::unordered_map<TDataSerieIdentifier, TDataSerieSubscribeState> Series;
  std::unordered_map<TIVRankKey, TSubscriptionState> IVRanks;
  TSubscriptionState TinyBookState = TSubscriptionState::ssInactive;
  TSubscriptionState TunnelState = TSubscriptionState::ssInactive;
  TSubscriptionState IcebergState = TSubscriptionState::ssInactive;

  // After a disconnection: what was wanted is to be sent again.
  void UnsubscribeAllSeries();
  void UnsubscribeAllIVRank();

  bool IsSubscribedToAny() const;
  // Whether there is something to renew. Also true without any series.
  bool CanSubscribeAll() const;
};

VELMAR_ENUM(TSubscribeAction, std::int32_t, saDataSerie = 0, saTinyBook = 1, saIVRank = 4, saTunnel = 5, saIceberg = 6);

// One entry of the renewal list that follows a login.
struct TSubscribeActionRec {
  TSubscribeAction saAction{};
  TAssetIdentifier AssetID;
  TDataSerieIdentifier DataSerieID;  // a placeholder for all but saDataSerie
  TFrequencySerieUpdate fsuFrequency = TFrequencySerieUpdate::fsuRealTime;
  std::optional<TIVRankRequest> pData;  // for saIVRank
};

// Orders a renewal list by frequency; also serves as the predicate of a sort.
struct TSubscribeActionRecFrequencyComparer {
  bool bDescending = false;

  int Compare(const TSubscribeActionRec& left, const TSubscribeActionRec& right) const;
  bool operator()(const TSubscribeActionRec& left, const TSubscribeActionRec& right) const {
    return Compare(left, right) < 0;
  }
};

// " RequestID=7"
std::string RequestIDToLogText(std::int64_t id);

}  // namespace velmar
