// A market-data hub that grants nothing and ignores every request. Derive from it, override what the test watches,
// and it is g_MarketDataFeed for as long as it lives.
#pragma once

#include "model/ports/market_data_feed.h"

namespace velmar::test {

class TIdleMarketDataFeed : public IMarketDataFeed {
 public:
  TIdleMarketDataFeed() { g_MarketDataFeed = this; }
  virtual ~TIdleMarketDataFeed() { g_MarketDataFeed = nullptr; }

  TServerExchanges GetExchanges() const override { return {}; }
  TServerExchangeRec GetExchange(std::uint8_t nExchange) const override { return {nExchange, c_nFeedRealTime}; }
  bool HasExchange(std::uint8_t) const override { return false; }
  bool IsExchangeBinaryLVL1(std::uint8_t) const override { return false; }
  bool IsExchangeBinaryLVL2(std::uint8_t) const override { return false; }
  bool HasAnyExchangeBinaryLVL1() const override { return false; }
  bool HasAnyExchangeBinaryLVL2() const override { return false; }
  bool IsZephelConnected(std::uint8_t) const override { return false; }
  bool IsExchangeConnected(std::uint8_t) const override { return false; }
  bool IsZephelServerInUse(const ICustomClient&, const std::string&, const std::string&, const std::string&) override {
    return false;
  }
  void ChangePrimaryZephel(std::int32_t) override {}
  void AddExchangeInfo(const ExchangeInfoRec&) override {}
  void StartDataRequest(BrivantoServiceType, const TServerExchanges&) override {}
  void UnsubscribeAllZephel(std::int32_t) override {}
  void ClearExchangeManager(std::uint8_t) override {}
  void BovespaMarketSessionChange(const TMarketSession&) override {}
  void AddSyntheticAsset(const TAssetIdentifier&) override {}
  void ResetAssetDailyLog(const TAssetIdentifier&) override {}
  void TrevaneExportReconfig(const std::vector<std::string>&) override {}
  void SubscribeDataSerie(const TDataSerieIdentifier&, TFrequencySerieUpdate) override {}
  void UnSubscribeDataSerie(const TDataSerieIdentifier&) override {}
  void UnSubscribeAllDataSeries(const TAssetIdentifier&) override {}
  void RequestQuoteSerie(const DataSerieRequest&) override {}
  void RemoveDataSerieRequest(const TDataSerieIdentifier&) override {}
  void RequestDataSerieChecksum(const TDataSerieIdentifier&, TThreadID, std::int32_t, TDateTime) override {}
  void RequestDataSerieChecksumFix(const TDataSerieIdentifier&, TDateTime, TDateTime, TThreadID) override {}
  void SubscribeAdjustHistory(const TAssetIdentifier&, bool, TDateTime) override {}
  void SubscribeOfferBook(const TAssetIdentifier&) override {}
  void UnsubscribeOfferBook(const TAssetIdentifier&) override {}
  void RefreshSubscribeOfferBook(const TAssetIdentifier&) override {}
  void SubscribePriceBook(const TAssetIdentifier&) override {}
  void UnsubscribePriceBook(const TAssetIdentifier&) override {}
  void RefreshSubscribePriceBook(const TAssetIdentifier&) override {}
  void SubscribeTinyBook(const TAssetIdentifier&) override {}
  void UnsubscribeTinyBook(const TAssetIdentifier&) override {}
  void SubscribeIVRank(const TIVRankRequest&) override {}
  void UnsubscribeAllIVRanks(const TAssetIdentifier&) override {}
  void RequestHistoryIVRank(const TIVRankRequest&) override {}
  void RequestTunnelSubscription(const TAssetIdentifier&, bool) override {}
  void RequestIcebergSubscription(const TAssetIdentifier&, bool) override {}
  void RequestMarketTotalsSubscription(std::uint8_t, bool) override {}
  void RequestAssetStateListSubscription(const TAssetStateListRequest&) override {}
  void SubscribeAgentSummary(std::uint8_t, TDateTime, TDateTime) override {}
  void UnsubscribeAgentSummary(std::uint8_t) override {}
  void SubscribePlayer(std::uint8_t, std::int32_t, TDateTime, TDateTime) override {}
  void UnsubscribePlayer(std::uint8_t, std::int32_t) override {}
  void RequestInfoTicker(const TAssetIdentifier&) override {}
  void RequestTickerList(const std::string&, std::uint8_t) override {}
  void RequestTickerList(const TReqTickerMsgRec&) override {}
  void RequestSecurityList(const std::string&, std::uint8_t, TSecurityListType, TBrivantoType) override {}
  void RequestIndexList() override {}
  void RequestIndexComposition(const std::string&) override {}
  void RequestAssetMomentPrice(const std::string&, std::uint8_t, TDateTime) override {}
  void RequestAssetRankingList(std::uint8_t) override {}
  void SubscribeAssetRanking(const std::string&, std::uint8_t) override {}
  void UnsubscribeAssetRanking(const std::string&, std::uint8_t) override {}
  void SubscribeTrevaneRanking() override {}
  void SubscribeTrevaneRanking(const TAssetIdentifier&) override {}
  void UnsubscribeTrevaneRanking() override {}
  void UnsubscribeTrevaneRanking(const TAssetIdentifier&) override {}
  void RequestTypesExchangeRanking() override {}
  void SubsUnsSubscribeExchangeRanking(std::uint16_t, bool) override {}
  void ReplayDaysAvailable(const DaysRequestRec&) override {}
  void ReplayStatus(std::uint8_t, std::int32_t) override {}
  void ReplayRequest(const TAssetIdentifier&, TDateTime) override {}
  void ReplayAction(std::uint8_t, std::int32_t, TReplayAction, std::int32_t, TDateTime, std::int32_t) override {}
  void ReplayParams(std::uint8_t, bool) override {}
  void ForceReplay(std::uint8_t) override {}
  void ReplayRoomRequest(const std::string&, std::uint8_t) override {}
  void ReplayRoomAction(const std::string&, const std::string&, std::int32_t, TReplayRoomAction,
                        std::uint8_t) override {}
  void ReplayClockSync(TDateTime, TDateTime, bool, double) override {}
  void RemoveAssetIDTranslation(const TAssetIdentifier&, const TAssetIdentifier&) override {}
};

}  // namespace velmar::test
