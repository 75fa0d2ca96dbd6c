// The main-side market-data hub as the clients and the calculation thread see it. TBaseDataLoader implements it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "model/market/market_signals.h"

namespace velmar {

class ITickerInfoManager;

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

 protected:
  ~IDataLoader() = default;
};

// Not owned: null until the hub exists, and cleared before it goes.
inline std::atomic<IDataLoader*> g_DataLoaderDS = nullptr;

}  // namespace velmar
