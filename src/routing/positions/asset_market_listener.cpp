// The market events of a position asset, each handed to the asset's slot for it.
#include "routing/positions/asset_market_listener.h"

#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

// Each handler turns its reference into a pointer, so the slot never receives null from here. The
// slot runs inside the notification: the notifier waits for it, and an exception from it passes
// through to the notifier.
void TAssetMarketListener::AssetCurrencyConverterChange(TAsset& Sender, TDateTime dtDate,
                                                        const std::vector<TSourceConvType>&) {
  m_PositionAsset.OnAssetCurrencyConverterChange(&Sender, dtDate);
}

void TAssetMarketListener::AssetInfoChange(TCustomAsset& Sender) { m_PositionAsset.OnAssetInfoChange(&Sender); }

void TAssetMarketListener::AssetTinyBookChange(TAssetQuote& Sender) { m_PositionAsset.OnAssetTinyBookChange(&Sender); }

void TAssetMarketListener::AssetCotationChange(TAssetQuote& Sender) {
  m_PositionAsset.OnAssetCotationChange(&Sender, false);
}

void TAssetMarketListener::AssetTheoreticalChange(TAssetQuote& Sender) {
  m_PositionAsset.OnAssetTheoreticalChange(&Sender);
}

}  // namespace velmar
