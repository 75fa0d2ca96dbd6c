// An instrument with what makes it live: its quote, and what follows from that for orders. The data loader owns it; it
// is used on the connector thread, under the engine lock.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/asset_quote.h"
#include "assets/custom_asset.h"
#include "model/market/exchange_manager.h"
#include "model/market/icon_types.h"
#include "model/routing/order_enums.h"

namespace velmar {

class TAssetIndicatorManager;
class TBaseDataLoader;
class TData;

class TAsset final : public TCustomAsset,
                     public IFrequencyUpdater,
                     public IExchangeInfoNotifiable,
                     public IIconNotifiable {
 public:
  // Both managers must outlive the asset.
  TAsset(TExchangeManager& a_ExchangeManager, const TAssetIdentifier& AssetID,
         TCustomAfterDateManager& a_AfterDateManager);
  ~TAsset() override;

  // How many exist in the process.
  static std::int64_t LiveCount();

  // Lives as long as the asset.
  TAssetQuote& Quote() const { return *m_Quote; }
  // The result holders of the asset's indicators; they live as long as the asset.
  TAssetIndicatorManager& IndicatorManager() const { return *m_Indicator; }
  TCustomAssetQuote* GetAssetQuote() const override { return m_Quote.get(); }
  // The asset's series on this side; null while it has none, which is always so in the shipped library.
  TData* Data() const { return m_Data.get(); }
  // The asset becomes the data's parent.
  void SetData(std::unique_ptr<TData> Value);
  void RefreshCotations() { m_Quote->NotifyCotationChange(); }

  void AddDescription(TNewTickerInfo& Info) override;
  TMarketSession GetMarketSession(TDateTime dtDate, bool a_bConvert) override;
  void AddPriceUpdateList(std::span<const BookPriceDepthUpdateSignal> a_lstUpdate) override;
  void UpdateExchangeInfo(const ExchangeInfoRec& a_pInfo) override;

  // State.

  bool IsAuctioned() const { return m_Quote->TickerState() == TTickerState::tsAuctioned; }
  // Its trading state allows no trades. Not the opposite of IsValid, which says whether the server knows the asset.
  bool IsInvalid() const;
  // bIsPaint keeps a negative validity out of the log.
  bool IsExpired(bool bIsPaint = false) const;
  // The server has described it, and it has prices of its own.
  bool HasValidDataFromServer() const;
  bool IsDeferred() const { return m_bIsDeferred; }
  bool IsDIorDap() const { return m_bIsDIorDap; }
  bool IsFRC() const { return m_bIsFRC; }

  std::int32_t CurrencyDisplayDigits() const;
  double StockVolatility() const { return m_dStockVolatility; }
  void SetStockVolatility(double Value) { m_dStockVolatility = Value; }
  // How many days of trades to load: fewer for an asset that trades a lot. With data, the first call that finds
  // daily bars learns the average number of trades a day.
  std::int32_t GetDaysForTrades();

  // Market orders are sent as limit orders, far enough from the reference price to be filled.

  double GetRefPriceForMarketOrder(TOrderSide a_Side);
  double PriceForMarketOrder(TOrderSide a_Side);

  // How often its listeners want updates.

  TFrequencySerieUpdate GetDesiredFrequency() const;
  void RefreshFrequencies() override;

  // Icons. The library draws nothing, so there are identifiers but never pictures.

  bool GetIconID(TIconIdentifier& a_ID) const;
  bool GetExchangeIconID(TIconIdentifier& a_ID) const;
  const TIconIdentifier& CurrencyIconID() const { return m_CurrencyIconID; }
  bool HasCurrencyIcon() const { return m_bHasCurrencyIcon; }
  TIconDecoration GetIconDecoration() const;
  // Where the asset's and its exchange's icons are drawn from; none while nothing was drawn.
  const TImageDescription& IconDesc() const { return m_IconDesc; }
  const TImageDescription& ExchangeDesc() const { return m_ExchangeDesc; }
  // The default picture stands in for the asset's own.
  bool IconDefault() const { return m_bIconDefault; }
  // Tells the listeners when the icon is one of this asset's.
  void UpdateIconChange(const TIconIdentifier& a_IconID, const std::shared_ptr<TPicture>& a_Icon = nullptr,
                        const TImageDescription& a_IconDesc = {}) override;
  void ResetIcons() {
    m_bIconChanged = false;
    m_CurrencyIconID = {};
  }
  // Listeners are not owned.
  void AddIconSubscriber(IAssetIconNotifiable* a_Notifiable) { m_lstIconSubscribers.Add(a_Notifiable); }
  void RemoveIconSubscriber(const IAssetIconNotifiable* a_Notifiable) { m_lstIconSubscribers.Remove(a_Notifiable); }
  void NotifyIconSubscribers();

 private:
  void LearnAverageTrades();
  double ChooseRefPrice(TOrderSide a_Side);
  // "Asset", "Exchange" or "Currency"; empty for another asset's icon.
  std::string_view RoleOfIcon(const TIconIdentifier& a_IconID) const;

  std::unique_ptr<TAssetQuote> m_Quote;
  std::unique_ptr<TAssetIndicatorManager> m_Indicator;
  std::unique_ptr<TData> m_Data;
  std::int64_t m_nAverageTradesInMonth = -1;  // per day over the last month of daily bars; -1 until known
  double m_dStockVolatility = 0;
  bool m_bIsDeferred;
  const bool m_bIsDIorDap;
  const bool m_bIsFRC;
  const bool m_bHasCurrencyIcon;
  TIconIdentifier m_CurrencyIconID;
  TImageDescription m_IconDesc;
  TImageDescription m_ExchangeDesc;
  bool m_bIconDefault = false;
  bool m_bIconChanged = false;  // the icon change being handled is one of this asset's
  TListSubscriber<IAssetIconNotifiable> m_lstIconSubscribers;
};

// A data loader's asset, valid until it is removed, which happens only to a replay's. Null without a loader. The
// forms without a loader, which look in the one that the start-up publishes, are in published_assets.h.

// Null also for an asset that the loader does not hold.
TAsset* FindAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID);
// Null also for a malformed identifier and for a replay asset without a replay. strFromClass names the caller in logs.
TAsset* FindOrCreateAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::string_view strFromClass = {});

}  // namespace velmar
