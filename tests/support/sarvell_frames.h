// The messages of the strategy search on the routing connection, by name. Each message is a record with named fields,
// named as the record that the library decodes it into names them; Body() gives what follows the inner type. The
// numbers are written here from the protocol, not taken from the library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/wire.h"

namespace velmar::test::sarvell {

using sandbox::TBytes;
using sandbox::TFields;

// The outer id of a message of the strategy search.
inline constexpr std::uint8_t c_nSarvellMessage = 20;

// Its inner types.
enum class TSarvell : std::uint8_t {
  SearchResult = 1,
  RealTimeData = 2,
};

inline TBytes SarvellMessage(TSarvell type, const TFields& body) {
  return sandbox::Frame(c_nSarvellMessage, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
}

// An asset that a wallet may trade.
struct AllowedAsset {
  std::string strTicker;
  std::uint8_t nBolsa = 'F';
  std::uint8_t nAssetClass = 1;  // TAssetClassType
};

// A strategy found by a search: the trend strategy of Ana, on WINJ26 and PETR4 at broker 12. What each format version
// adds is sent only where it is given.
struct SearchStrategy {
  std::int64_t nUserID = 77;
  std::int64_t nWalletID = 5;
  std::uint8_t wtWallet = 1;  // TWalletType
  std::string strStrategyName = "Trend";
  std::string strTrader = "Ana";
  std::int64_t nInstanceID = 900;
  std::int32_t nBrokerID = 12;
  std::string strAccount = "A";
  std::string strSubAccount;
  bool bAllowSpot = true;
  bool bAllowFuture = false;
  bool bAllowOptions = true;
  std::uint8_t ptPlanType = 2;  // TCopyPlanType; in the first format a flag
  bool bEnabled = true;
  bool bVisible = true;
  bool bRemove = false;
  std::int32_t nFollowers = 3;
  double dWeeklyPerct = 1;
  double dMonthlyPerct = 2;
  double dYearlyPerct = 3;
  double dWeeklyPts = 4;
  double dMonthlyPts = 5;
  double dYearlyPts = 6;
  std::int64_t nStoreID = 55;
  std::uint8_t apType = 1;  // TCopyKind
  std::vector<AllowedAsset> dctAssets = {{.strTicker = "WINJ26"},
                                         {.strTicker = "PETR4", .nBolsa = 'B', .nAssetClass = 0}};
  std::vector<std::int32_t> lstAllowedBrokers = {12};
  std::optional<std::pair<double, std::uint8_t>> Cost;          // from version 1: cost to follow, price currency
  std::optional<std::pair<std::int32_t, std::int32_t>> Rating;  // from version 2: stars, ratings
  std::optional<std::int32_t> nMaxFollowers;
  std::optional<std::array<double, 3>> Pips;                // from version 4: weekly, monthly, yearly
  std::optional<std::vector<std::uint8_t>> lstAssetGroups;  // from version 5: TBrivantoType each

  TFields Fields() const {
    TFields fields = TFields()
                         .I64(nUserID)
                         .I64(nWalletID)
                         .U8(wtWallet)
                         .Text16(strStrategyName)
                         .Text16(strTrader)
                         .I64(nInstanceID)
                         .I32(nBrokerID)
                         .Text8(strAccount)
                         .Text8(strSubAccount)
                         .U8(bAllowSpot)
                         .U8(bAllowFuture)
                         .U8(bAllowOptions)
                         .U8(ptPlanType)
                         .U8(bEnabled)
                         .U8(bVisible)
                         .U8(bRemove)
                         .I32(nFollowers)
                         .Double(dWeeklyPerct)
                         .Double(dMonthlyPerct)
                         .Double(dYearlyPerct)
                         .Double(dWeeklyPts)
                         .Double(dMonthlyPts)
                         .Double(dYearlyPts)
                         .I64(nStoreID)
                         .U8(apType)
                         .I32(static_cast<std::int32_t>(dctAssets.size()));
    for (const AllowedAsset& asset : dctAssets) fields.Text8(asset.strTicker).U8(asset.nBolsa).U8(asset.nAssetClass);
    fields.I32(static_cast<std::int32_t>(lstAllowedBrokers.size()));
    for (const std::int32_t nBroker : lstAllowedBrokers) fields.I32(nBroker);
    if (Cost) fields.Double(Cost->first).U8(Cost->second);
    if (Rating) fields.I32(Rating->first).I32(Rating->second);
    if (nMaxFollowers) fields.I32(*nMaxFollowers);
    if (Pips) fields.Double((*Pips)[0]).Double((*Pips)[1]).Double((*Pips)[2]);
    if (lstAssetGroups) {
      fields.U16(static_cast<std::uint16_t>(lstAssetGroups->size()));
      for (const std::uint8_t nGroup : *lstAssetGroups) fields.U8(nGroup);
    }
    return fields;
  }
};

// A message of a search's results: one strategy, or none.
struct SearchResult {
  bool bLast = false;
  std::uint8_t nVersion = 0;
  std::int32_t nRequestID = -1;  // -1 for a strategy that no search asked for
  std::optional<SearchStrategy> Strategy;

  TFields Body() const {
    TFields fields = TFields().U8(bLast).U8(nVersion).I32(nRequestID).U8(!Strategy);
    if (Strategy) fields.Append(Strategy->Fields());
    return fields;
  }
};

// The live position of a followed strategy: short 3 WINJ26 at 120,000.
struct RealTimeData {
  std::uint8_t nVersion = 5;
  std::int32_t nMsgID = 8;
  std::int64_t nUserID = 77;
  std::int64_t nWalletID = 5;
  std::int32_t nBrokerID = 12;
  std::string strAccount = "A";
  std::string strSubAccount;
  std::string strTicker = "WINJ26";
  std::uint8_t nBolsa = 'F';
  std::uint8_t bosOpenSide = 2;  // TOrderSide
  std::int64_t nOpenQtd = 3;
  double dOpenAvgPrice = 120'000;
  std::int64_t nDailyBuyQtd = 4;
  std::int64_t nDailySellQtd = 1;
  double dDailyBuyAvgPrice = 119'000;
  double dDailySellAvgPrice = 121'000;

  TFields Body() const {
    return TFields()
        .U8(nVersion)
        .I32(nMsgID)
        .I64(nUserID)
        .I64(nWalletID)
        .I32(nBrokerID)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .Text8(strTicker)
        .U8(nBolsa)
        .U8(bosOpenSide)
        .I64(nOpenQtd)
        .Double(dOpenAvgPrice)
        .I64(nDailyBuyQtd)
        .I64(nDailySellQtd)
        .Double(dDailyBuyAvgPrice)
        .Double(dDailySellAvgPrice);
  }
};

}  // namespace velmar::test::sarvell
