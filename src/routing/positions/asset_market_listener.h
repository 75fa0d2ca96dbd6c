// What a position asset hears of the market: the info of its asset, the quotes of the assets that price it and the
// currency converter's rates. The asset owns one and registers it where it subscribes; each event goes to the asset's
// slot for it, the cotation with bForce false and without the converter's list of sources. Connector thread only.
#pragma once

#include <vector>

#include "model/market/asset_listeners.h"
#include "platform/date_time.h"

namespace velmar {

class TRoteamentoBasicAsset;

class TAssetMarketListener final : public ICurrencyConverterNotifiable,
                                   public IAssetInfoNotifiable,
                                   public IAssetCotationNotifiable {
 public:
  explicit TAssetMarketListener(TRoteamentoBasicAsset& Asset) : m_PositionAsset(Asset) {}
  TAssetMarketListener(const TAssetMarketListener&) = delete;
  TAssetMarketListener& operator=(const TAssetMarketListener&) = delete;

  void AssetCurrencyConverterChange(TAsset& Sender, TDateTime dtDate,
                                    const std::vector<TSourceConvType>& lstSources) override;
  void AssetInfoChange(TCustomAsset& Sender) override;
  void AssetTinyBookChange(TAssetQuote& Sender) override;
  void AssetCotationChange(TAssetQuote& Sender) override;
  void AssetTheoreticalChange(TAssetQuote& Sender) override;

 private:
  TRoteamentoBasicAsset& m_PositionAsset;
};

}  // namespace velmar
