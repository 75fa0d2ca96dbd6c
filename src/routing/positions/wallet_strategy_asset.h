// The live position of one asset of a published strategy, which listens to the asset's quote and the currency
// converter and values the strategy's day in that asset. It lives on the connector thread; its strategy owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/asset_listeners.h"
#include "model/routing/order_enums.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"

namespace velmar {

class TAsset;
class TAssetQuote;
class TBaseDataLoader;
class TCustomAsset;
class TRotConfigManager;
class TWalletStrategy;

// The live position of one asset of a strategy, as the service streams it. While it holds the asset's descriptor it
// listens to the asset's information and quote; it also listens to the currency converter once it asked for a rate.
class TWalletStrategyAsset final : public ICurrencyConverterNotifiable,
                                   public IAssetInfoNotifiable,
                                   public IAssetCotationNotifiable {
 public:
  TWalletStrategyAsset(TWalletStrategy& Parent, const RealTimePacket& Position);
  ~TWalletStrategyAsset();
  TWalletStrategyAsset(const TWalletStrategyAsset&) = delete;
  TWalletStrategyAsset& operator=(const TWalletStrategyAsset&) = delete;

  // True when the side or a quantity or daily average changed; the open average is taken without counting.
  bool UpdateStrategyRealTime(const RealTimePacket& Position);
  // Negative for a sold position.
  std::int64_t GetQtdOpenPosition() const;
  // The day's result in the asset's terms, in the display currency, and in points, pips or percent by the asset's
  // kind. False, with all three 0, without the asset, a positive daily quantity, an open session or a close price.
  bool GetDailyResult(double& dResult, double& dResultRS, double& dResultPt);
  void RefreshCurrencyView();
  void DateChanged();

  void AssetInfoChange(TCustomAsset& Sender) override;
  void AssetTinyBookChange(TAssetQuote& Sender) override;
  void AssetCotationChange(TAssetQuote& Sender) override;
  void AssetTheoreticalChange(TAssetQuote& Sender) override;
  void AssetCurrencyConverterChange(TAsset& Sender, TDateTime dtDate,
                                    const std::vector<TSourceConvType>& lstSources) override;

  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  // The descriptor, not owned; null when the data loader did not know the asset.
  TAsset* Asset() const { return m_Asset; }
  TOrderSide OpenSide() const { return m_bosOpenSide; }
  std::int64_t OpenQtd() const { return m_nOpenQtd; }
  double OpenAvgPrice() const { return m_dOpenAvgPrice; }
  std::int64_t DailyBuyQtd() const { return m_nDailyBuyQtd; }
  double DailyBuyAvgPrice() const { return m_dDailyBuyAvgPrice; }
  std::int64_t DailySellQtd() const { return m_nDailySellQtd; }
  double DailySellAvgPrice() const { return m_dDailySellAvgPrice; }

 private:
  // A quote or book change of the held asset; the book counts when results are valued at the opposite side.
  void QuoteChange(bool bFromBook);
  void NotifyFinancialResult();
  void LeaveAsset();
  double ClosePrice(const TAsset& Asset) const;
  // The data loader and the settings of the strategy's positions; null without them.
  TBaseDataLoader* DataLoader() const;
  TRotConfigManager* Settings() const;

  TWalletStrategy& m_Strat;  // the owner
  TAssetIdentifier m_AssetID = TAssetIdentifier::Clear();
  TAsset* m_Asset = nullptr;
  TOrderSide m_bosOpenSide = TOrderSide::bosUnknown;
  std::int64_t m_nOpenQtd = 0;
  double m_dOpenAvgPrice = 0;
  std::int64_t m_nDailyBuyQtd = 0;
  double m_dDailyBuyAvgPrice = 0;
  std::int64_t m_nDailySellQtd = 0;
  double m_dDailySellAvgPrice = 0;
};

}  // namespace velmar
