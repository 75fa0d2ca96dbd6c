// Implied-volatility rank: its subscriptions, values and history. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/quote_identifier.h"

namespace velmar {

VELMAR_ENUM(TIVRankSubscribeType, std::uint8_t, stTicker, stMaturity, stIVRank);

// One of an asset's values. The maturity counts to the millisecond.
struct TIVRankKey {
  TIVRankSubscribeType stType{};
  TDateTime dtMaturity = 0;

  friend bool operator==(const TIVRankKey& a, const TIVRankKey& b) {
    return a.stType == b.stType && CompareDateTimeMS(a.dtMaturity, b.dtMaturity) == 0;
  }
};

struct TIVRankRequest {
  TAssetIdentifier AssetID;
  bool bSubscribe = false;
  TIVRankSubscribeType stType{};
  TDateTime dtMaturity = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
};

struct TIVRankSignal {
  TAssetIdentifier AssetID;
  TIVRankSubscribeType stType{};
  TDateTime dtMaturity = 0;
  double dValue = 0;
  std::string strMsg;
};

struct TIVRankHistoricItem {
  TDateTime dtDate = 0;
  double sClose = 0;
};

struct TIVRankHistoric {
  TAssetIdentifier AssetID;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  std::vector<TIVRankHistoricItem> lstHistoricItems;
};

// Only stMaturity keeps the maturity.
constexpr TIVRankKey InitIVRankKey(TIVRankSubscribeType type, TDateTime maturity) {
  return {type, type == TIVRankSubscribeType::stMaturity ? maturity : 0};
}
inline TIVRankKey IVRankKeyOfRequest(const TIVRankRequest& request) {
  return InitIVRankKey(request.stType, request.dtMaturity);
}

// The same asset and period.
bool SameIVRankRequestRange(const TIVRankRequest& a, const TIVRankRequest& b);

// Empty for a value that has no name.
std::string IVRankTypeToStr(TIVRankSubscribeType type);
std::string IVRankKeyToStr(const TIVRankKey& key);
std::string IVRankRequestToStr(const TIVRankRequest& request);

}  // namespace velmar

template <>
struct std::hash<velmar::TIVRankKey> {
  std::size_t operator()(const velmar::TIVRankKey& key) const {
    return velmar::HashCombine(velmar::Ord(key.stType), velmar::DateTimeToMilliseconds(key.dtMaturity));
  }
};
