// The parameters of a participative task, which works one order over time. Plain values, owned by their task.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/algo_enums.h"
#include "model/routing/order_enums.h"
#include "platform/date_time.h"

namespace velmar {

struct TWAPParameters {
  std::int32_t nInterventions = 0;
  double dAggressiveness = 0;
  bool bFollowTendency = false;
  bool bFinalAdjustment = false;
  std::int32_t nRandom = 0;  // percent
  bool bRedistAfterPause = false;
  std::int64_t nQtdMaxMarket = 0;
  bool bAutoRedist = false;
};

struct VWAPParameters : TWAPParameters {
  TDateTime dtBeginReserves = 0;
  TDateTime dtEndReserves = 0;
};

struct POVParameters {
  double dAggressiveness = 0;
  std::int32_t nAggroTime = 0;  // seconds before it turns aggressive
  std::int64_t nMinQtd = 0;
};

// The share of the market to take within one price band.
struct TScaleIn {
  double dPriceMin = 0;
  double dPriceMax = 0;
  double dMShare = 0;
};

struct ScaleInParameters : POVParameters {
  std::vector<TScaleIn> lstScaleIn;
};

struct SniperParameters {
  std::int64_t nMinQtd = 0;
};

struct AuctionParameters {
  double dMShare = 0;
  bool bTotFil = false;
};

struct IcebergParameters {
  bool bIcebergB3 = false;  // use the exchange's own iceberg order
};

struct BestExecParameters {
  double dMiniPercentage = 0;  // the part executed in mini contracts
  std::string strMiniTicker;
  bool bDeepQty = false;  // use the depth of the book
};

struct SwitchParameters {
  std::int32_t nStopLossQtd = 0;
  double dLimitStopLoss = 0;
  double dTriggerStopLoss = 0;
  bool bQtdMaxVisivel = false;
  double dDiferential = 0;
  std::int32_t nPeggedConfig = 0;
};

// The buyer and the seller that a cross strategy executes against each other.
struct TCrossSides {
  std::int32_t nBuyBroker = 0;
  std::string strBuyAccountID;
  std::string strBuySubAccountID;
  std::int64_t nBuyQtd = 0;
  double dBuyFin = 0;
  double dBuyLimitPrice = 0;
  double dBuyMaxPart = 0;

  std::int32_t nSellBroker = 0;
  std::string strSellAccountID;
  std::string strSellSubAccountID;
  std::int64_t nSellQtd = 0;
  double dSellFin = 0;
  double dSellLimitPrice = 0;
  double dSellMaxPart = 0;
};

// The price at which the two sides meet, and what becomes of the rest.
struct TCrossPricing {
  TMidPriceType mptPriceType = TMidPriceType::mptUnknown;
  bool bFillAtMarket = false;
};

struct TWAPCrossParameters : TWAPParameters, TCrossSides, TCrossPricing {
  std::int64_t nMinQtd = 0;
};

struct VWAPCrossParameters : VWAPParameters, TCrossSides, TCrossPricing {
  std::int64_t nMinQtd = 0;
};

struct POVCrossParameters : POVParameters, TCrossSides, TCrossPricing {};

struct SniperCrossParameters : SniperParameters, TCrossSides {};

// The block that goes with a TParticipativaStrategy; the single-order and pegged strategies have none.
using TParticipativaParams =
    std::variant<std::monostate, VWAPParameters, TWAPParameters, POVParameters, AuctionParameters, SniperParameters,
                 BestExecParameters, ScaleInParameters, TWAPCrossParameters, VWAPCrossParameters, POVCrossParameters,
                 SniperCrossParameters, IcebergParameters, SwitchParameters>;

// One leg that hedges the fills of the task.
struct THedgeParameters {
  std::int32_t nCorretoraID = 0;
  TFeedType ftFeedID = TFeedType::ftDefault;
  std::string strAccountID;
  std::string strSubAccountID;
  TAssetIdentifier HedgeID;  // the asset to hedge with
  TOrderSide bosSide = TOrderSide::bosUnknown;
  double dRoundHedgePerc = 0;
  THedgeType htHedgeType{};
  double dHedgeFactor = 0;
  std::int64_t nQuantity = 0;
  std::uint8_t hrtRatioType = 0;  // the server's code for none, A/B, B/A, A-B or B-A
  double dABRatio = 0;
};

struct TParticipativaRec {
  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  double dFinancial = 0;  // the size, when it is given as money
  std::int64_t nTotalQuantity = 0;
  std::int64_t nOrderQuantity = 0;
  TOrderSide bosSide = TOrderSide::bosUnknown;
  double dPrice = 0;

  // The part that is taken at once if the market reaches the "would" price.
  double dWouldPrice = -1.0;
  std::int64_t nWouldQuantity = 0;
  std::int64_t nWouldQuantityAparente = 0;
  double dWouldFinancial = 0;

  std::vector<THedgeParameters> lstHedge;
  TParticipativaConfigs pcConfigs;
  double dGapLimit = 0;
  std::int32_t nForceSeconds = 1;
  double dMarketShare = 0;
  TTradeFilters nFilter;
  double dFilterPrice = 0;
  TExecutionStyle aesStyle = TExecutionStyle::aesNone;
  TOrderValidity btfValidity = TOrderValidity::btfDay;
  double dGhostPrice = 0;
  TAssetIdentifier RefAssetID = TAssetIdentifier::Clear();
  std::int32_t nMaxSpread = 0;
  TLimitPriceRules lprRules;
  std::int64_t nDirectQtdInten = 0;
  std::int64_t nMaxQtdAparente = 0;
  std::int64_t nMinQtdAparente = 0;
  std::int64_t nClosingAditional = 0;
  bool bClosingRest = false;
  double dPriceOffset1 = 0;
  double dPriceOffset2 = 0;
  double dStopPrice = 0;

  TParticipativaStrategy psStrategy = TParticipativaStrategy::psBasket;
  TParticipativaParams Params;
};

}  // namespace velmar
