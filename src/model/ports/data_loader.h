// The main-side market-data hub as the clients and the calculation thread see it. TBaseDataLoader implements it.
// The progress, short-sale, totals and asset-state calls come from any thread, the asset calls under the engine lock;
// g_DataLoaderDS only points at the loader, which start-up owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/market/iv_rank.h"
#include "model/market/market_signals.h"

namespace velmar {

class ITickerInfoManager;
struct TNewTickerInfo;

class IDataLoader {
 public:
  // Lives as long as the hub.
  virtual ITickerInfoManager* GetTickerInfoManager() = 0;
  // From any thread.
  virtual void AddQuoteSerieProgressSafe(const TDataSerieIdentifier& a_DataSerieID, std::int32_t nProgress) = 0;
  // The asset is given by its identifier's text.
  virtual void AddAssetSSRInfo(const std::string& a_strAssetID, TRegSHOAction a_rsaSSR) = 0;
  virtual void UpdateMarketTotals(const TMarketTotals& a_MarketTotals) = 0;
  virtual void UpdateAssetStateList(TAssetStateListResponse a_Response) = 0;

  // For the assets and the ticker-information stores, under the engine lock.

  virtual void SubscribeTinyBook(const TAssetIdentifier& a_AssetID) = 0;
  virtual void RequestIVRankSubscription(const TAssetIdentifier& AssetID, bool bSubscribe, TIVRankSubscribeType stType,
                                         TDateTime dtMaturity) = 0;
  // Applies the information to its asset, if that is loaded.
  virtual void UpdateInfo(TNewTickerInfo& Info) = 0;
  // The loaded assets of that ticker. The market-data threads ask too, holding a lock of their own, so the answer
  // must not need the engine lock.
  virtual std::vector<TAssetIdentifier> GetAssetIDsOfTicker(const std::string& strTicker) = 0;

 protected:
  ~IDataLoader() = default;
};

// Not owned: null until the hub exists, and cleared before it goes.
inline std::atomic<IDataLoader*> g_DataLoaderDS = nullptr;

}  // namespace velmar
