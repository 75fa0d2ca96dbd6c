// The results that the calculation thread posts to the connector thread, each for the indicator nID of an asset. A
// record owns all that it holds. A whole result has its list set; a partial one has its single element, with the
// index that it belongs to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/market/agent_records.h"
#include "model/market/calc_records.h"
#include "model/market/display_types.h"

namespace velmar {

struct TradeStgRec;

// Which of a strategy's lists a trade is in.
VELMAR_ENUM(LanguageTradeType, std::uint8_t, lttOpen, lttClose, lttPending);

// A text that a strategy puts on a bar.
struct TextStgRec {
  static constexpr std::int32_t c_nAtPrice = 3;

  std::string strContent;
  TColor clColor = 0;
  std::int32_t nPosition = 0;
  std::int32_t nFontSize = 0;
  double dPrice = 0;  // counts only at the position c_nAtPrice

  friend bool operator==(const TextStgRec& a, const TextStgRec& b) {
    return a.strContent == b.strContent && a.clColor == b.clColor && a.nPosition == b.nPosition &&
           a.nFontSize == b.nFontSize && (a.nPosition != c_nAtPrice || a.dPrice == b.dPrice);
  }
};

// A diagnostic variable that a strategy publishes.
struct XRayVar {
  std::string strName;
  bool bValue = false;
  double dValue = 0;
  TColor clColorOn = 0;
  TColor clColorOff = 0;
  std::string strGroup;
};

// One list of values for each output line.
using TDoubleListArray = std::vector<std::vector<double>>;
using TColorListArray = std::vector<std::vector<TColor>>;
using TIntegerListArray = std::vector<std::vector<std::int32_t>>;
using TTextListArray = std::vector<std::vector<TextStgRec>>;
using TIntegerArray = std::vector<std::int32_t>;

using CandlePriceRecArray = std::vector<CandlePriceRec>;
using PriceDetectorRecArray = std::vector<PriceDetectorRec>;

// In the next four, a Serie that is not empty replaces everything. Otherwise arCotacao holds one row for each bar from
// nValueIndex on, with one value for each line.
struct IndicatorResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  TDoubleListArray Serie;
  std::vector<std::vector<double>> arCotacao;
  std::int32_t nValueIndex = 0;
  std::vector<std::int32_t> lstValidOffset;  // for each line, the leading bars that have no value
};

struct IndicatorColorResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  TColorListArray Serie;
  std::vector<std::vector<TColor>> arCotacao;
  std::int32_t nValueIndex = 0;
};

struct IndicatorWidthResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  TIntegerListArray Serie;
  std::vector<std::vector<std::int32_t>> arCotacao;
  std::int32_t nValueIndex = 0;
};

struct IndicatorTextResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  TTextListArray Serie;
  std::vector<std::vector<TextStgRec>> arCotacao;
  std::int32_t nValueIndex = 0;
};

struct IndicatorTypeResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  TIntegerArray Serie;
};

struct IndicatorStyleResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  TIntegerArray Serie;
};

struct IndicatorProgressRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::int32_t nProgress = 0;
};

struct IndicatorSelectResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  bool Selected = false;
};

struct IndicatorTradeResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::vector<std::shared_ptr<TradeStgRec>> Serie;
  std::int32_t Index = 0;  // the first position to replace; -1 clears the list
  LanguageTradeType Side{};
};

struct IndicatorXRaysRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::vector<XRayVar> lstVars;
};

struct IndicatorMarketThermometerRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::int32_t nMax = 0;
  std::int32_t nMin = 0;
  std::int32_t nActual = 0;
};

struct AlarmResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nIndicatorID = 0;
  bool bIsBuyAlarm = false;
  double dAlarmValue = 0;
  std::string strPrice;
  bool bSound = false;
  TDateTime dtDate = 0;
  double dPrice = 0;
  std::int32_t nTriggerId = 0;
};

struct AlarmStrategyResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nIndicatorID = 0;
  std::int32_t nAlarmID = 0;
  std::string strText;
  std::string strURL;
  TColor clColor = 0;
  TDateTime dtDate = 0;
  double dPrice = 0;
};

struct PowerMeterResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::int64_t nAgressorBuyQtd = 0;
  std::int64_t nAgressorSellQtd = 0;
  std::int64_t nAgressorBuyNeg = 0;
  std::int64_t nAgressorSellNeg = 0;
  double curAgressorBuyVol = 0;
  double curAgressorSellVol = 0;
};

struct CandleAgressorResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::optional<std::vector<CandleAgressorRec>> lstCandles;
  std::optional<CandleAgressorRec> Candle;
  CandlePriceRecArray arPrice;
  TDateTime dtLastTrade = 0;
  std::int32_t nCandleIndex = 0;
};

struct CandleDetectorResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::optional<std::vector<CandleDetectorRec>> lstCandles;
  std::optional<CandleDetectorRec> Candle;
  PriceDetectorRecArray arPrice;
  TDateTime dtLastTrade = 0;
  std::int32_t nCandleIndex = 0;
};

struct BoletadaResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::optional<std::vector<BoletadaRec>> lstBoletada;
  std::optional<BoletadaRec> Boletada;
  std::int32_t nItemIndex = 0;
};

struct VolumeProfileResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::optional<std::vector<VolumeProfileRec>> lstVolume;
  std::optional<VolumePriceRec> Price;
  TDateTime dtLastTrade = 0;
  std::int64_t nQtdMax = 0;
  double dQtdMaxPrice = 0;
  double dAgentVolume = 0;
  double dAgentBalance = 0;
  double dAgentAvgPrice = 0;
};

struct MarketProfileResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::int32_t nVAHIndex = 0;
  std::int32_t nPOCIndex = 0;
  std::int32_t nVALIndex = 0;
  std::int32_t nIBUpperIndex = 0;
  std::int32_t nIBLowerIndex = 0;
  std::int32_t nOpenIndex = 0;
  double curMaxValue = 0;
  double curOpen = 0;
  double curClose = 0;
  std::optional<MarketPriceRec> MarketPrice;
  std::optional<std::vector<MarketProfileRec>> lstProfiles;
};

struct AgentAssetResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::optional<AgentAssetRec> Agent;
  std::optional<std::vector<AgentAssetRec>> lstAgents;
  std::int64_t nQtdTotal = 0;
};

struct AgentAssetTimelineResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;
  std::int32_t nUpdateIndex = 0;  // negative for a whole result
  std::vector<AgentAssetTimelineRec> lstAgents;
  std::vector<TimeRec> lstTimeRec;
};

struct AdjustmentDataResultRec {
  TAssetIdentifier AssetID;
  double dAdjust = 0;
  bool bPreview = false;
};

}  // namespace velmar
