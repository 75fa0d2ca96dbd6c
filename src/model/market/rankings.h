// Rankings of assets, and the make-up of indexes. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/agent_records.h"
#include "model/market/asset_identifier.h"

namespace velmar {

VELMAR_ENUM(TAssetRankingType, std::uint8_t, artNegocios, artVolume, artPositiveVar, artNegativeVar, artQtd,
            artTopNegocios, artTopVolume, artTopPositiveVar, artTopNegativeVar, artTopQtd, artPreHoursPositiveVar,
            artPreHoursNegativeVar, artTopPreHoursPositiveVar, artTopPreHoursNegativeVar, artAfterHoursPositiveVar,
            artAfterHoursNegativeVar, artTopAfterHoursPositiveVar, artTopAfterHoursNegativeVar);

struct TAssetsRanking {
  std::uint8_t nBolsa = 0;
  std::string strRankingName;
  TAssetIDList lstTickers;
};

struct TRanking {
  std::string strName;
  TAssetRankingType artType{};
  std::optional<TAssetIDList> lstAtivos;  // none until the first full list
};

// One asset's move within a ranking.
struct TTickerRanking {
  TAssetIdentifier AssetID;
  std::string strRanking;
  std::int32_t nPosicao = 0;
  std::int32_t nNovaPosicao = 0;
  std::int32_t nDeletePos = 0;
};

// What one agent did in one asset, with its place among the agents; the fields ending in 15 cover 15 minutes.
struct TrevaneAgentRec {
  TAssetIdentifier AssetID;
  std::int32_t nAgentID = 0;
  std::int64_t nWorseBuy = 0;
  std::int64_t nWorseSell = 0;
  std::int64_t nBuyVolume = 0;
  std::int64_t nSellVolume = 0;
  std::int64_t nDailyVolume = 0;
  std::int64_t nDailyVolume15 = 0;
  std::int64_t nAggressionBalance = 0;
  std::int64_t nAggressionBalance15 = 0;
  double dAvgVolume = 0;
  std::int32_t nAggressionBalancePosition = 0;
  std::int32_t nAgentBuyPartPosition = 0;
  std::int32_t nAgentSellPartPosition = 0;
  std::int32_t nAgentWorseBuyPosition = 0;
  std::int32_t nAgentWorseSellPosition = 0;
  TAlgoType atBuyAlgo{};
  TAlgoType atSellAlgo{};
  TAlgoState asBuyAlgoState{};
  TAlgoState asSellAlgoState{};
  double sBuyAlgoSize = 0;
  double sSellAlgoSize = 0;
  TDateTime dtBuyAlgoStart = 0;
  TDateTime dtBuyAlgoStop = 0;
  TDateTime dtSellAlgoStart = 0;
  TDateTime dtSellAlgoStop = 0;
  std::int64_t nWorseBuy15 = 0;
  std::int64_t nWorseSell15 = 0;
  std::int64_t nBuyVolume15 = 0;
  std::int64_t nSellVolume15 = 0;
};

struct TExchangeRankingType {
  std::uint16_t nRankID = 0;
  std::uint8_t rtType = 0;
  std::string strLabel;
};

struct TExchangeRankingValue {
  std::uint16_t nRankID = 0;  // the column
  double dValue = 0;
};

// The values of one exchange in an exchange ranking.
struct TExchangeRankingEntry {
  std::uint8_t nExchange = 0;
  std::optional<std::vector<TExchangeRankingValue>> lstValues;
};

// A row that entered or changed; the second number comes only with a change.
struct TExchangeRankingChange {
  std::uint16_t nRankID = 0;
  std::int32_t nFirst = 0;
  std::int32_t nSecond = 0;
  TExchangeRankingEntry Entry;
};

// One member of an index.
struct TAtivoDeUmIndice {
  TAssetIdentifier AssetID;
  double dParticipacaoEmPorcentagem = 0;
  double sTheoreticalQtd = 0;
};

// The reduction factor of an index.
struct TFatorReducaoIndices {
  std::string strIndice;
  double dRedutor = 0;
};

}  // namespace velmar
