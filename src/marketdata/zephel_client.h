// The thread of one connection to a Zephel market-data server. The hub owns one per exchange filter and calls the
// requests from any thread; each hands its arguments to the client thread and returns at once.
//
// Requests of different kinds travel separately and in paced batches, so they may overtake each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/message_queue.h"
#include "model/market/adjustments.h"
#include "model/market/iv_rank.h"
#include "model/market/market_signals.h"
#include "model/market/security_lists.h"
#include "model/market/serie_requests.h"
#include "model/market/ticker_state.h"
#include "net/custom_client.h"

namespace velmar {

class TZephelClientRTProcessor;
struct DaysRequestRec;
struct TMarketSession;

class TZephelClient : public TCustomClient {
 public:
  // Draws the first server, which asks the hub's IsZephelServerInUse on the calling thread.
  TZephelClient(TWindowHandle ParentHandle, std::uint8_t a_nIndex, TServerExchangeRec a_seInitialExchange,
                TConnectionMode a_cmPreferedMode, IPingManager& Ping);
  ~TZephelClient() override;

  // State, from any thread.

  bool IsReplayClient() const { return m_bIsReplayClient; }
  // The primary client is the one whose server sets the library's clock.
  bool IsPrimary() const { return m_bPrimary; }
  void SetPrimary(bool value) { m_bPrimary = value; }
  // What the user's login grants.
  TServerExchanges LoginExchanges() const;
  void SetLoginExchanges(TServerExchanges exchanges);
  // Whether the client's filter has exactly these entries, in any order.
  bool MatchExchanges(TServerExchangeSpan a_arExchanges) const;
  bool HasNoExchangeFilter() const override;
  void UpdateHandles() override;

  // The session. The hub also posts WM_START_DATA_REQUEST, without a payload, to have everything asked for again.

  void AddUnsubscribeAll();
  // 0 stands for every exchange.
  void ClearExchangeManager(std::uint8_t nExchange);
  void BovespaMarketSessionChange(const TMarketSession& a_msBovespaMarketSession);
  void TrevaneExportReconfig(std::vector<std::string> lstAssets, std::uint8_t nExchange);
  void ResetAssetDailyLog(const TAssetIdentifier& AssetID);

  // Series.

  void SubscribeDataSerie(const TDataSerieIdentifier& a_DataSerieID, TFrequencySerieUpdate a_fsuFrequency);
  void UnSubscribeDataSerie(const TDataSerieIdentifier& a_DataSerieID);
  void UnSubscribeAllDataSeries(const TAssetIdentifier& AssetID);
  void RequestQuoteSerie(DataSerieRequest SerieRequest);
  void RemoveDataSerieRequest(const TDataSerieIdentifier& a_DataSerieID);
  // A request that times out is answered with WM_DATA_SERIE_CHECKSUM_TIMEOUT and the series (a TDataSerieIdentifier).
  void RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart, TThreadID ReturnThreadID,
                                std::int32_t nRebuildCount);
  // Answered with WM_CHECK_ASSET_FIX_RESULT and a std::shared_ptr<TPageDataSerie>, or with the time-out above.
  void RequestDataSerieChecksumFix(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart, TDateTime dtEnd,
                                   TThreadID ReturnThreadID);
  void SubscribeAdjustHistory(const TAssetIdentifier& AssetID, TDateTime dtLastUpdate, bool bChecksumReload);

  // Books.

  void SubscribeOfferBook(const TAssetIdentifier& AssetID);
  void UnsubscribeOfferBook(const TAssetIdentifier& AssetID);
  void RefreshSubscribeOfferBook(const TAssetIdentifier& AssetID);
  void SubscribePriceBook(const TAssetIdentifier& AssetID);
  void UnsubscribePriceBook(const TAssetIdentifier& AssetID);
  void RefreshSubscribePriceBook(const TAssetIdentifier& AssetID);
  void SubscribeTinyBook(const TAssetIdentifier& AssetID);
  void UnsubscribeTinyBook(const TAssetIdentifier& AssetID);

  // The other streams of an asset or an exchange.

  void SubscribeIVRank(const TIVRankRequest& Request);
  void UnsubscribeAllIVRanks(const TAssetIdentifier& a_AssetID);
  void RequestHistoryIVRank(const TIVRankRequest& Request);
  void SubscribeTunnel(const TAssetIdentifier& a_AssetID);
  void UnsubscribeTunnel(const TAssetIdentifier& a_AssetID);
  void SubscribeIcebergInfo(const TAssetIdentifier& a_AssetID);
  void UnsubscribeIcebergInfo(const TAssetIdentifier& a_AssetID);
  void SubscribeMarketTotals(std::uint8_t a_nExchange);
  void UnsubscribeMarketTotals(std::uint8_t a_nExchange);
  void RequestAssetStateListSubscription(TAssetStateListRequest a_Request);

  // Agents.

  void SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime a_dtStartDate, TDateTime a_dtEndDate);
  void UnsubscribeAgentSummary(std::uint8_t nBolsa);
  void SubscribePlayer(std::uint8_t nBolsa, std::int32_t a_nAgent, TDateTime a_dtStartDate, TDateTime a_dtEndDate);
  void UnsubscribePlayer(std::uint8_t nBolsa, std::int32_t a_nAgent);

  // Questions about assets.

  void RequestNewInfoTickerDynamic(const TAssetIdentifier& AssetID);
  void RequestTickerList(std::string strWord, std::uint8_t SearchType, TSecurityType SecurityType,
                         TSecuritySubType SecuritySubType, std::string strBolsa, std::string strCountry,
                         TSearchResultType ResultType);
  void RequestSecurityList(std::string strTicker, std::uint8_t nBolsa, TSecurityListType slType, TBrivantoType btType);
  void RequestIndexList();
  void RequestIndexComposition(std::string a_strIndice);
  void RequestAssetMomentPrice(std::string strTicker, std::uint8_t nBolsa, TDateTime dtDate);
  void ReplayRequestDaysAvailable(const DaysRequestRec& DaysRequest);

  // Rankings.

  void RequestAssetRankingList(std::uint8_t a_nBolsa);
  void SubscribeAssetRanking(std::string a_strRanking, std::uint8_t nBolsa);
  void UnsubscribeAssetRanking(std::string a_strRanking, std::uint8_t nBolsa);
  // Without an asset: the ranking of all assets.
  void SubscribeTrevaneRanking();
  void SubscribeTrevaneRanking(const TAssetIdentifier& a_AssetID);
  void UnsubscribeTrevaneRanking();
  void UnsubscribeTrevaneRanking(const TAssetIdentifier& a_AssetID);
  void RequestTypesExchangeRanking();
  void SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe);

 protected:
  // For the replay service it leaves m_Processor to the derived class, which must supply a real-time processor.
  TZephelClient(TWindowHandle ParentHandle, std::uint8_t a_nIndex, TServerExchangeRec a_seInitialExchange,
                TConnectionMode a_cmPreferedMode, BrivantoServiceType service, IPingManager& Ping);

  void ProcessMessage(TMessage& message) override;
  void ExecuteCreate() override;
  bool ServerMatchesExchanges() final;
  bool ExpandCriteria() final;
  void AfterInitializeServerIndex() final;

  TZephelClientRTProcessor& RealTimeProcessor() const;

 private:
  // zephel_client.cpp: construction and the choice of a server.
  void CreateServerList(TServerExchangeRec filter);
  bool ServerOffersExchanges(TServerExchangeSpan offered) const;
  bool IsServerInUse() const;

  // zephel_client_requests.cpp: on the caller's thread.
  bool Accepts(const TAssetIdentifier& AssetID) const { return !IsTerminated() && !AssetID.IsClear(); }
  void PostAssetRequest(TMessageID id, const TAssetIdentifier& AssetID) const;
  template <class... Values>
  void PostRequest(TMessageID id, Values&&... payload) const {
    if (!IsTerminated()) PostToClient(id, std::forward<Values>(payload)...);
  }

  // zephel_client_messages.cpp: on the client thread. The three dispatchers say whether the message was theirs.
  bool DispatchBatch(TMessageID id);
  bool DispatchAssetRequest(TMessage& message);
  bool DispatchRequest(TMessage& message);
  void DrainPaced(auto& handler, std::string_view operation, auto describe, auto handle);
  void HandleSubscribeDataSerie();
  void HandleUnSubscribeDataSerie();
  void HandleSubscribeTinyBook();
  void HandleRequestNewInfoTicker();
  void HandleRemoveDataSerieRequest();
  void HandleAdjustHistory();
  void HandleRequestHistoryIVRank();
  void HandleRequestAssetStateListSubscription();
  void HandleSubscribeTrevaneRanking();
  void HandleClearExchangeManager(std::uint8_t nExchange);
  void LogRequest(std::string_view operation, std::string_view request) const;
  void LogLeftover(std::string_view operation, std::size_t count) const;

  TMessageQueueDictionaryHandler<TDataSerieIdentifier, TFrequencySerieUpdate> m_mhSubscribeDataSerie{
      ThreadID(), WM_SUBSCRIBE_DATASERIE};
  TMessageStackHandler<TDataSerieIdentifier> m_mhUnsubscribeDataSerie{ThreadID(), WM_UNSUBSCRIBE_DATASERIE};
  TMessageQueueHandler<TAssetIdentifier> m_mhSubscribeTinyBook{ThreadID(), WM_SUBSCRIBE_TINY_BOOK};
  TMessageQueueHandler<TAssetIdentifier> m_mhInfoTicker{ThreadID(), WM_REQUEST_NEW_INFO_TICKER};
  TMessageQueueHandler<DataSerieRequest> m_mhDataSerieRequest{ThreadID(), WM_DATA_SERIE_REQUEST};
  TMessageQueueHandler<TIVRankRequest> m_mhSubscribeIVRank{ThreadID(), WM_SUBSCRIBE_IVRANK};
  TMessageQueueHandler<TAssetIdentifier> m_mhSubscribeTunnel{ThreadID(), WM_SUBSCRIBE_TUNNEL};
  TMessageStackHandler<TIVRankRequest> m_mhRequestHistoryIVRank{ThreadID(), WM_REQUEST_HISTORY_IVRANK};
  TMessageStackHandler<TReqAssetPrice> m_mhRequestAssetMomentPrice{ThreadID(), WM_ASSET_MOMENT_PRICE};
  TMessageStackHandler<TAssetIdentifier> m_mhSubscribeOfferBook{ThreadID(), WM_SUBSCRIBE_BOOK};
  TMessageStackHandler<DataSerieChecksumRequest> m_mhRequestDataserieChecksum{ThreadID(), WM_DATA_SERIE_CHECKSUM};
  TMessageStackHandler<TDataSerieIdentifier> m_mhRequestRemoveDataserie{ThreadID(), WM_DATA_SERIE_REMOVE_REQUEST};
  TMessageStackHandler<TAssetIdentifier> m_mhSubscribeTrevaneRanking{ThreadID(), WM_SUBSCRIBE_TREVANE_RANKING};
  TMessageStackHandler<TAssetIdentifier> m_mhSubscribePriceBook{ThreadID(), WM_SUBSCRIBE_MINI_BOOK};
  TMessageStackHandler<AdjustMessageRequest> m_mhRequestAdjustTicker{ThreadID(), WM_REQUEST_ADJUSTS_TICKER};
  TMessageQueueHandler<TAssetStateListRequest> m_mhRequestAssetStateSubscribe{ThreadID(),
                                                                              WM_SUBSCRIBE_ASSET_STATE_LIST};

  const bool m_bIsReplayClient;
  bool m_bFirstConnect = true;     // no server has given the client its exchanges yet
  bool m_bExpandCriteria = false;  // a server may offer more than the client's exchanges
  std::atomic<bool> m_bPrimary = false;
  mutable std::mutex m_csLoginExchanges;
  TServerExchanges m_arLoginExchanges;
};

}  // namespace velmar
