// The close of a pair of assets combined into one index series (the main asset less, over, plus or times the index
// asset, each with its multiplier), bar by bar on the chart's series. The combination is the price series' own: this
// calculator opens such a series over the main asset with the chart's kind of bars and copies its closes by date. The
// indicator manager of the chart's asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

class TIndexPairCalc final : public TCalcIndicatorData {
 public:
  TIndexPairCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TIndexPairCalc() override;

  // Null when the main asset cannot be had with data.
  TCustomCalcPriceSGDB* PairSerie() const { return pSGBD.get(); }
  const TAssetIdentifier& MainAsset() const { return m_AssetID; }
  const TAssetIdentifier& IndexAsset() const { return m_ShortAssetID; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;

 private:
  TListenedSerie pSGBD;
  TAssetIdentifier m_ShortAssetID;
  TAssetIdentifier m_AssetID;
  TIndexingType m_itIndexingType = TIndexingType::itSubtraction;
  std::int32_t m_nAssetMult = 1;
  std::int32_t m_nShortMult = 1;
};

}  // namespace velmar
