// Aggregates of bars and price levels, and the per-bar analyses that the trade-flow calculators build. Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/enum_names.h"
#include "model/market/serie_items.h"

namespace velmar {

// itUnknown is the first bar of a session.
VELMAR_ENUM(TInversionType, std::uint8_t, itUnknown, itUp, itDown);

// Values in braces go in as open, close, min, max, so {10, 12, 9, 13} opens at 10 and closes at
// 12.
struct TCandleInfo {
  double Open = 0;
  double Close = 0;
  double Min = 0;
  double Max = 0;
};

struct TMaxMinInfo {
  double Max = 0;
  // A fresh record holds 0 here. Comparing a first price of 10 against it would leave 0 as the
  // minimum, so the first value has to be assigned and only later ones compared.
  double Min = 0;
  double Volume = 0;
  std::int64_t Qtd = 0;
};

struct TMaxMinCompleteInfo {
  double Max = 0;
  double Min = 0;
  // Zero is the default as well as the first position, so it does not show by itself that a
  // maximum was found.
  std::int64_t nIndexMax = 0;
  std::int64_t nIndexMin = 0;
};

struct TimeRec {
  double dPrice = 0;
  double sVol = 0;
  std::int64_t nQtd = 0;
  double sVWAP = 0;
  TDateTime dtDate = 0;
};

struct CandlePriceRec {
  double dPrice = 0;
  std::int64_t nQtdBuy = 0;
  std::int64_t nQtdSell = 0;
  std::int64_t nQtd = 0;
  // The trade counts are unsigned: 2 buys minus 5 sells wraps to 4294967293 instead of -3, so
  // widen them to a signed type before taking a balance.
  std::uint32_t nTradesBuy = 0;
  std::uint32_t nTradesSell = 0;
  std::uint32_t nTrades = 0;
  double sVolBuy = 0;
  double sVolSell = 0;
  double sVol = 0;
  std::int32_t nBolBuy = 0;
  std::int32_t nBolSell = 0;
};

struct PriceDetectorRec {
  double dPrice = 0;
  std::int64_t nQtdBuy = 0;
  std::int64_t nQtdSell = 0;
};

struct VolumePriceRec {
  double curPrice = 0;
  std::int64_t nQtd = 0;
  std::int64_t nAgrBuy = 0;
  std::int64_t nAgrSell = 0;
  std::int32_t nRank = 0;
  // Signed, while the two counts below are unsigned; comparing or subtracting them together
  // converts this one to unsigned.
  std::int32_t nTrades = 0;
  std::uint32_t nBuyTrades = 0;
  std::uint32_t nSellTrades = 0;
  double sBuyVol = 0;
  double sSellVol = 0;
  double sVol = 0;
};

struct MarketPriceRec {
  double curPrice = 0;
  std::vector<double> lstAlphabetVal;
  std::int32_t nTPO = 0;
};

// What a bar series remembers between two trades.
struct CompositeConfigRec {
  std::int64_t nLoteCount = 0;
  double sLastCandlePrice = 0;
  double sMaxCandlePrice = 0;
  double sMinCandlePrice = 0;
  TDateTime dtLastCandleDate = 0;
  std::uint32_t nLastQuoteNumber = 0;
  // Starts as itUnknown, the enumeration's zero value.
  TInversionType itLastInv{};
  std::int32_t nInvCount = 0;
  TDateTime dtLastInv = 0;
};

// A block of trades of one aggressor.
struct BoletadaRec {
  TQuoteIdentifier qidFirst;
  TQuoteIdentifier qidLast;
  double dPrice = 0;
  double sFirstPrice = 0;
  std::int32_t nAgent = 0;
  std::int64_t nQtd = 0;
  TTradeType Trade{};
};

struct CandleAgressorRec {
  TQuoteIdentifier qidCandle;
  std::vector<CandlePriceRec> lstPrices;
  std::int64_t nSaldoQtd = 0;
  std::int64_t nMaxBuy = 0;
  std::int64_t nMaxSell = 0;
  double dAgentBuyVol = 0;
  std::int64_t nAgentBuyQtd = 0;
  double dAgentSellVol = 0;
  std::int64_t nAgentSellQtd = 0;
  double dAgentVolume = 0;
  double dAgentBalance = 0;
  double dAgentAvgPrice = 0;
  // Nothing in the record raises this, so filling lstPrices alone leaves it marked invalid.
  bool bValid = false;
  TQuoteIdentifier qidFirst;
  TQuoteIdentifier qidLast;
  bool bLastBuy = false;
  double sVolumePrice1 = 0;
  std::int64_t nVolumeQtd1 = 0;
  double sVolumePrice2 = 0;
  std::int64_t nVolumeQtd2 = 0;
  double sVolumePrice3 = 0;
  std::int64_t nVolumeQtd3 = 0;
  // Stored inside the record, so each copy of a candle carries these 48 bytes besides its own copy
  // of lstPrices.
  std::array<std::uint8_t, 48> arVol = {};
  // Held by value: a candle without a block still has one here, with nQtd at 0.
  BoletadaRec PBoletada;
  bool bGroupCandleAggressors = false;
  bool bShouldDrawAggressor = true;
};

struct CandleDetectorRec {
  TQuoteIdentifier qidCandle;
  std::vector<PriceDetectorRec> lstPrices;
  std::int64_t nMaxBuy = 0;
  std::int64_t nMaxSell = 0;
  bool bValid = false;
  TQuoteIdentifier qidFirst;
  TQuoteIdentifier qidLast;
};

struct VolumeProfileRec {
  TDateTime dtDate = 0;
  TDateTime dtFirstTrade = 0;
  TDateTime dtLastTrade = 0;
  // The totals below are stored, not computed from this list, so changing a row leaves them as
  // they were until they are updated too.
  std::vector<VolumePriceRec> lstPrices;
  std::int64_t nQtdMax = 0;
  double nQtdMaxPrice = 0;
  double curClose = 0;
  std::int64_t nQuantidade = 0;
  std::int32_t nTrades = 0;
  double sVolume = 0;
  double dAgentBuyVol = 0;
  std::int64_t nAgentBuyQtd = 0;
  double dAgentSellVol = 0;
  std::int64_t nAgentSellQtd = 0;
  double dAgentVolume = 0;
  double dAgentBalance = 0;
  double dAgentAvgPrice = 0;
};

struct MarketProfileRec {
  std::int32_t nVAHIndex = 0;
  std::int32_t nPOCIndex = 0;
  std::int32_t nVALIndex = 0;
  std::int32_t nIBUpperIndex = 0;
  std::int32_t nIBLowerIndex = 0;
  std::int32_t nOpenIndex = 0;
  std::int32_t nTPOSum = 0;
  double curMaxValue = 0;
  double curOpen = 0;
  double curClose = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  // Starts empty while the six indexes above start at 0, so check the size before using one as a
  // position in it.
  std::vector<MarketPriceRec> lstPrices;
};

}  // namespace velmar
