// The trading state of a ticker, and the server's lists of the assets that enter or leave a state. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "model/market/security_types.h"
#include "platform/date_time.h"

namespace velmar {

// Values follow position, from tsOpened at 0 to tsIrrevocable at 20, so inserting a state
// renumbers those after it. A state initialised with {} is tsOpened, not tsUnknown, which is 7.
VELMAR_ENUM(TTickerState, std::uint8_t, tsOpened, tsSuspended, tsFrozen, tsInhibited, tsAuctioned, tsOpenReprogramed,
            tsClosed, tsUnknown, tsNightProcess, tsPreparation, tsPreClosing, tsPromoter, tsEODConsulting, tsPreOpening,
            tsAfterMarket, tsTrading, tsImpedido, tsBovespa, tsInterrupted, tsRevocable, tsIrrevocable,
            tsStateNone = 255);

// scrUnknown comes first so that a reason initialised with {} means unknown.
VELMAR_ENUM(TStateChangeReason, std::uint8_t, scrUnknown, scrT1, scrT2, scrT5, scrT6, scrT8, scrT12, scrH4, scrH9,
            scrH10, scrH11, scrO1, scrLUDP, scrLUDS, scrMWC1, scrMWC2, scrMWC3, scrMWC0, scrIPO1, scrM1, scrM2, scrT3,
            scrT7, scrR4, scrR9, scrC3, scrC4, scrC9, scrC11, scrMWCQ, scrR1, scrR2, scrIPOQ, scrIPOE);

std::string TickerStateToStr(TTickerState state);
// Translated.
std::string StateChangeReasonToDisplayStr(TStateChangeReason reason);

// Until State is filled it reads as tsOpened, so a default record must not be taken for a real
// state.
struct TickState {
  TAssetIdentifier AssetID;
  TTickerState State{};
  TDateTime dtInicio = 0;
  TStateChangeReason ChangeReason{};
};

// An entry of a state list. The asset alone identifies it.
struct TAssetStateAssetID {
  TAssetIdentifier AssetID;
  TSecurityType stSecurity{};

  // Leaves stSecurity out, so an entry is found even when the security type recorded for the asset
  // differs.
  friend bool operator==(const TAssetStateAssetID& a, const TAssetStateAssetID& b) { return a.AssetID == b.AssetID; }
};

// Keeps the order of insertion and does not refuse duplicates; IndexOf returns the first match
// after a linear search. The vector base has no virtual destructor, so a list must not be deleted
// through a pointer to it.
class TAssetStateAssetIDList : public std::vector<TAssetStateAssetID> {
 public:
  using vector::vector;

  // -1 when absent.
  int IndexOf(const TAssetStateAssetID& value) const;
  bool Contains(const TAssetStateAssetID& value) const { return IndexOf(value) >= 0; }
};

// One request can name several exchanges, while a response speaks for a single one.
struct TAssetStateListRequest {
  std::vector<std::uint8_t> arExchanges;
  TTickerState State{};
  bool bSubscribe = false;
  bool bOption = false;

  std::string ToString() const;
};

struct TAssetStateListResponse {
  std::uint8_t nExchange = 0;
  TTickerState State{};
  TAssetStateAssetIDList lstAdded;
  TAssetStateAssetIDList lstRemoved;

  std::string ToString() const;
};

}  // namespace velmar

template <>
struct std::hash<velmar::TAssetStateAssetID> {
  // Must hash just what operator== compares. With stSecurity mixed in, two equal entries could
  // land in different buckets of an unordered container.
  std::size_t operator()(const velmar::TAssetStateAssetID& entry) const noexcept {
    return std::hash<velmar::TAssetIdentifier>{}(entry.AssetID);
  }
};
