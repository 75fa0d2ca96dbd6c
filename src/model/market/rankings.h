// Rankings of assets, and the make-up of indexes. Plain values.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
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
  TAssetIDList lstAtivos;
};

// One asset's move within a ranking.
struct TTickerRanking {
  TAssetIdentifier AssetID;
  std::string strRanking;
  std::int32_t nPosicao = 0;
  std::int32_t nNovaPosicao = 0;
  std::int32_t nDeletePos = 0;
};

struct TExchangeRankingType {
  std::uint16_t nRankID = 0;
  std::uint8_t rtType = 0;
  std::string strLabel;
};

struct TExchangeRankingValue {
  std::uint16_t nRankID = 0;
  double dValue = 0;
};

// One member of an index.
struct TAtivoDeUmIndice {
  TAssetIdentifier AssetID;
  double dParticipacaoEmPorcentagem = 0;
  double sTheoreticalQtd = 0;
};

// The reduction factor of an index.
struct TFatorReducaoIndice {
  std::string strIndice;
  double dRedutor = 0;
};

}  // namespace velmar
