// The market-data side of the service hub, as the layers below it see it. TDataFeedManager implements it, and any
// thread may call it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/market/exchange_info.h"
#include "model/market/security_lists.h"

namespace velmar {

class ICustomClient;

class IMarketDataFeed {
 public:
  // For the market-data clients.

  // Whether another client of the same service has a socket to that server. A client's constructor asks too, so the
  // hub may be called while it is creating one.
  virtual bool IsZephelServerInUse(const ICustomClient& client, const std::string& strIP, const std::string& strAddress,
                                   const std::string& strPort) = 0;
  // The primary client has lost its connection.
  virtual void ChangePrimaryZephel(std::int32_t nClientIndex) = 0;
  virtual void AddExchangeInfo(const ExchangeInfoRec& Info) = 0;

  // These go to the client of the asset's exchange, if there is one.

  virtual void UnSubscribeAllDataSeries(const TAssetIdentifier& AssetID) = 0;
  virtual void UnsubscribeTinyBook(const TAssetIdentifier& AssetID) = 0;
  virtual void UnsubscribeAllIVRanks(const TAssetIdentifier& AssetID) = 0;

  virtual void ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID) = 0;

  // For the assets, their books and the security lists.

  virtual void RequestInfoTicker(const TAssetIdentifier& AssetID) = 0;
  // A book has gone wrong, and needs a new full book.
  virtual void RefreshSubscribeOfferBook(const TAssetIdentifier& AssetID) = 0;
  virtual void RefreshSubscribePriceBook(const TAssetIdentifier& AssetID) = 0;
  virtual void RequestSecurityList(const std::string& strTicker, std::uint8_t nBolsa, TBrivantoType btType,
                                   TSecurityListType slType) = 0;
  // What the login grants for the exchange.
  virtual bool IsExchangeBinaryLVL1(std::uint8_t nExchange) = 0;
  virtual bool IsExchangeBinaryLVL2(std::uint8_t nExchange) = 0;

 protected:
  ~IMarketDataFeed() = default;
};

// Not owned: null until the hub exists, and cleared before it goes.
inline std::atomic<IMarketDataFeed*> g_MarketDataFeed = nullptr;

}  // namespace velmar
