// The market-data side of the service hub, as the layers below it see it. TDataFeedManager implements it, and any
// thread may call it.
//
// A subscription or a question goes to the client of its exchange, which is created on first need; until the server
// list is known to be current it waits in the hub. What ends or refreshes a subscription goes only to a client that
// exists. A request for an exchange that no server offers, or that the login does not grant, is logged and dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/exchange_info.h"
#include "model/market/replay_records.h"
#include "model/market/security_lists.h"
#include "model/market/serie_identifier.h"
#include "model/market/ticker_state.h"
#include "model/session/connection_types.h"
#include "platform/message.h"

namespace velmar {

struct DataSerieRequest;
struct DaysRequestRec;
struct TIVRankRequest;
struct TMarketSession;

class IMarketDataFeed {
 public:
  // What the login grants.

  virtual TServerExchanges GetExchanges() const = 0;
  // The real-time feed for an exchange that the login does not name.
  virtual TServerExchangeRec GetExchange(std::uint8_t nExchange) const = 0;
  virtual bool HasExchange(std::uint8_t nExchange) const = 0;
  virtual bool IsExchangeBinaryLVL1(std::uint8_t nExchange) const = 0;
  virtual bool IsExchangeBinaryLVL2(std::uint8_t nExchange) const = 0;
  virtual bool HasAnyExchangeBinaryLVL1() const = 0;
  virtual bool HasAnyExchangeBinaryLVL2() const = 0;

  // Whether the exchange's client is logged in. The first asks only the clients of the exchange's own service.

  virtual bool IsZephelConnected(std::uint8_t nExchange) const = 0;
  virtual bool IsExchangeConnected(std::uint8_t nExchange) const = 0;

  // For the market-data clients.

  // Whether another client of the same service has a socket to that server. A client's constructor asks too, so the
  // hub may be called while it is creating one.
  virtual bool IsZephelServerInUse(const ICustomClient& client, const std::string& strIP, const std::string& strAddress,
                                   const std::string& strPort) = 0;
  // The primary client has lost its connection.
  virtual void ChangePrimaryZephel(std::int32_t nClientIndex) = 0;
  virtual void AddExchangeInfo(const ExchangeInfoRec& Info) = 0;

  // Sessions.

  // Has the clients that serve exactly these exchanges ask for everything again.
  virtual void StartDataRequest(BrivantoServiceType service, const TServerExchanges& arExchanges) = 0;
  virtual void UnsubscribeAllZephel(std::int32_t nClientIndex) = 0;
  virtual void ClearExchangeManager(std::uint8_t nExchange) = 0;
  virtual void BovespaMarketSessionChange(const TMarketSession& Session) = 0;
  virtual void AddSyntheticAsset(const TAssetIdentifier& AssetID) = 0;
  virtual void ResetAssetDailyLog(const TAssetIdentifier& AssetID) = 0;
  // Two lines of settings, then one asset to a line.
  virtual void TrevaneExportReconfig(const std::vector<std::string>& lstExport) = 0;

  // Series.

  virtual void SubscribeDataSerie(const TDataSerieIdentifier& DataSerieID, TFrequencySerieUpdate fsuFrequency) = 0;
  virtual void UnSubscribeDataSerie(const TDataSerieIdentifier& DataSerieID) = 0;
  virtual void UnSubscribeAllDataSeries(const TAssetIdentifier& AssetID) = 0;
  // The trades of a delayed exchange are never asked for.
  virtual void RequestQuoteSerie(const DataSerieRequest& Request) = 0;
  virtual void RemoveDataSerieRequest(const TDataSerieIdentifier& DataSerieID) = 0;
  virtual void RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, TThreadID ReturnThreadID,
                                        std::int32_t nRebuildCount, TDateTime dtStart) = 0;
  virtual void RequestDataSerieChecksumFix(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart, TDateTime dtEnd,
                                           TThreadID ReturnThreadID) = 0;
  virtual void SubscribeAdjustHistory(const TAssetIdentifier& AssetID, bool bReload, TDateTime dtLastUpdate) = 0;

  // Books. A refresh asks for a new full book.

  virtual void SubscribeOfferBook(const TAssetIdentifier& AssetID) = 0;
  virtual void UnsubscribeOfferBook(const TAssetIdentifier& AssetID) = 0;
  virtual void RefreshSubscribeOfferBook(const TAssetIdentifier& AssetID) = 0;
  virtual void SubscribePriceBook(const TAssetIdentifier& AssetID) = 0;
  virtual void UnsubscribePriceBook(const TAssetIdentifier& AssetID) = 0;
  virtual void RefreshSubscribePriceBook(const TAssetIdentifier& AssetID) = 0;
  virtual void SubscribeTinyBook(const TAssetIdentifier& AssetID) = 0;
  virtual void UnsubscribeTinyBook(const TAssetIdentifier& AssetID) = 0;

  // The other streams of an asset or an exchange.

  virtual void SubscribeIVRank(const TIVRankRequest& Request) = 0;
  virtual void UnsubscribeAllIVRanks(const TAssetIdentifier& AssetID) = 0;
  virtual void RequestHistoryIVRank(const TIVRankRequest& Request) = 0;
  virtual void RequestTunnelSubscription(const TAssetIdentifier& AssetID, bool bSubscribe) = 0;
  virtual void RequestIcebergSubscription(const TAssetIdentifier& AssetID, bool bSubscribe) = 0;
  virtual void RequestMarketTotalsSubscription(std::uint8_t nExchange, bool bSubscribe) = 0;
  virtual void RequestAssetStateListSubscription(const TAssetStateListRequest& Request) = 0;

  // Agents.

  virtual void SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd) = 0;
  virtual void UnsubscribeAgentSummary(std::uint8_t nBolsa) = 0;
  virtual void SubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent, TDateTime dtStart, TDateTime dtEnd) = 0;
  virtual void UnsubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent) = 0;

  // Questions about assets.

  virtual void RequestInfoTicker(const TAssetIdentifier& AssetID) = 0;
  // Without a filter.
  virtual void RequestTickerList(const std::string& strWord, std::uint8_t SearchType) = 0;
  virtual void RequestTickerList(const TReqTickerMsgRec& Search) = 0;
  virtual void RequestSecurityList(const std::string& strTicker, std::uint8_t nBolsa, TSecurityListType slType,
                                   TBrivantoType btType) = 0;
  virtual void RequestIndexList() = 0;
  virtual void RequestIndexComposition(const std::string& strIndice) = 0;
  // The date 0 is the server's today.
  virtual void RequestAssetMomentPrice(const std::string& strTicker, std::uint8_t nBolsa, TDateTime dtDate) = 0;

  // Rankings.

  virtual void RequestAssetRankingList(std::uint8_t nBolsa) = 0;
  virtual void SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) = 0;
  virtual void UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) = 0;
  // Without an asset: the ranking of all assets.
  virtual void SubscribeTrevaneRanking() = 0;
  virtual void SubscribeTrevaneRanking(const TAssetIdentifier& AssetID) = 0;
  virtual void UnsubscribeTrevaneRanking() = 0;
  virtual void UnsubscribeTrevaneRanking(const TAssetIdentifier& AssetID) = 0;
  virtual void RequestTypesExchangeRanking() = 0;
  virtual void SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe) = 0;

  // Replay.

  virtual void ReplayDaysAvailable(const DaysRequestRec& Request) = 0;
  virtual void ReplayRequest(const TAssetIdentifier& AssetID, TDateTime dtDate) = 0;
  virtual void ReplayAction(std::uint8_t nExchange, std::int32_t nReplayID, TReplayAction Action, std::int32_t nSpeed,
                            TDateTime dtDate, std::int32_t nAgentID) = 0;
  virtual void ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID) = 0;
  virtual void ReplayParams(std::uint8_t nExchange, bool bCrossOrder) = 0;
  virtual void ForceReplay(std::uint8_t nExchange) = 0;
  virtual void ReplayRoomRequest(const std::string& strRoomName, std::uint8_t nExchange) = 0;
  virtual void ReplayRoomAction(const std::string& strRoomID, const std::string& strClientID, std::int32_t nReplayID,
                                TReplayRoomAction Action, std::uint8_t nExchange) = 0;
  // To every replay client.
  virtual void ReplayClockSync(TDateTime dtDate, TDateTime dtLastSignalReceived, bool bReplayPlaying,
                               double dReplaySpeed) = 0;
  virtual void RemoveAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated) = 0;

 protected:
  ~IMarketDataFeed() = default;
};

// Not owned: null until the hub exists, and cleared before it goes.
inline std::atomic<IMarketDataFeed*> g_MarketDataFeed = nullptr;

}  // namespace velmar
