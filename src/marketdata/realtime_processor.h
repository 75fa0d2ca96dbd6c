// The market-data session with its real-time part: it keeps a protocol state for each asset that the server announces,
// turns the messages into records and hands them to the ports. Its client owns it, and everything here runs on the
// client thread.
//
// A message that cannot be applied closes the connection. Later messages are coded against it, and only a new
// session makes the server start from full values again.
//
// Besides what the session posts:
//
//   WM_PLAYER_SERVER_HISTORY              PlayerHistory, to the player-trade manager
//   WM_INDEX_LIST                         std::vector<std::string>, to the index service
//   WM_INDEX_COMPOSITION                  TFatorReducaoIndices, std::vector<TAtivoDeUmIndice>, to the index service
//   WM_ASSET_SECURITY_LIST                TResultSecurityList, to the security-list manager
//   WM_EXCHANGE_INFO                      ExchangeInfoRec, to the connector thread
//   WM_DOWNLOADED_INTRA_REPLAY_PROGRESS   std::int32_t percent, TAssetIdentifier, to the replay manager
//   WM_ASSET_TRANKING_LIST                TListMap<std::string, TRanking>, std::uint8_t exchange, to the ranking
//   service WM_ASSETS_RANKING_FULL                TAssetsRanking, to the ranking service WM_ASSETS_RANKING_NEW,
//   _UPDATE, _DELETE   TTickerRanking, to the ranking service WM_TREVANE_RANKING_FULL
//   std::vector<std::pair<std::string, TrevaneAgentRec>>, sorted by key WM_TREVANE_RANKING_ASSET TAssetIdentifier,
//   std::vector<TrevaneAgentRec> WM_REPLAY_AVAILABLE_RESULT            DaysRequestResultRec, to the replay manager
//   WM_ASSET_MOMENT_PRICE_RESULT          TAssetMomentPrice, to the main window
//   WM_NEW_POPUP                          GenericPopUp, to the main window
//   WM_NOTIFY_HISTORIC_IVRANK             TIVRankHistoric, to the IV-rank window
//   WM_REQUEST_RANKING_EXCHANGE_TYPES_RETURN   std::vector<TExchangeRankingType>, a copy
//   WM_EXCHANGE_RANKING_FULL              std::vector<TExchangeRankingEntry>, a copy, std::uint16_t rank id
//   WM_EXCHANGE_RANKING_NEW, _UPDATE      TExchangeRankingChange
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/globals.h"
#include "logging/silent_error.h"
#include "marketdata/arrival_sampler.h"
#include "marketdata/protocol_asset.h"
#include "marketdata/zephel_processor.h"
#include "model/market/iv_rank.h"
#include "model/market/rankings.h"
#include "model/market/replay_records.h"
#include "model/market/serie_requests.h"
#include "platform/text.h"

namespace velmar {

class IPlayerTradeManager;

class TZephelClientRTProcessor : public TZephelClientProcessor {
 public:
  TZephelClientRTProcessor(TZephelClient& parent, BrivantoServiceType service);
  ~TZephelClientRTProcessor() override;

  // realtime_processor.cpp

  std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id) override;
  void Disconnect() override;
  void StartDataRequest() override;
  // Lets the asset's next daily bars into the log again.
  void ResetAssetDailyLog(const TAssetIdentifier& asset);

  // What the delay checks of replayed data compare with; 0 until it is set.
  void SetReplayClock(const ReplayClockRec& clock) { m_ReplayClock = clock; }
  TDateTime ReplayClock() const;

  // realtime_processor_books.cpp

  void SubscribeOfferBook(const TAssetIdentifier& asset, bool bForce) override;
  void UnsubscribeOfferBook(const TAssetIdentifier& asset) override;

  // realtime_processor_events.cpp

  void RequestAdjusts(const AdjustMessageRequest& request);

  // realtime_processor_lists.cpp. All but an agent's trades are asked for again after a login.

  void SubscribePlayer(std::uint8_t nBolsa, std::int16_t nAgent, TDateTime dtStart, TDateTime dtEnd);
  void UnsubscribePlayer(std::uint8_t nBolsa, std::int16_t nAgent);
  void SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd);
  void UnsubscribeAgentSummary(std::uint8_t nBolsa);
  void RequestIndexList();
  void RequestIndexComposition(const std::string& name);
  void RequestSecurityList(const SecurityList& list);

  // realtime_processor_rankings.cpp. The rankings and the agent rankings are asked for again after a login.

  void RequestAssetRankingList(std::uint8_t nBolsa, bool bForce);
  void SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa);
  void UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa);
  // Without an asset: the agents of all assets.
  void SubscribeTrevaneRanking();
  void SubscribeTrevaneRanking(const TAssetIdentifier& asset);
  void UnsubscribeTrevaneRanking();
  void UnsubscribeTrevaneRanking(const TAssetIdentifier& asset);

  // realtime_processor_services.cpp. A days request that cannot be sent waits for the next login, and so does a
  // request of the exchange-ranking types.

  void DaysRequest(const DaysRequestRec& request);
  void RequestAssetMomentPrice(const std::string& strTicker, std::uint8_t nBolsa, TDateTime dtDate);
  void RequestExchangeRankingList();
  void SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe);

 protected:
  void FreeHistoricLists() override;
  void ResetProtocolAssets() override;

  // Null for an unknown number, and for one that a newer replay has superseded. Valid until the next disconnection.
  TZephelProtocolAsset* GetProtocolAsset(std::int64_t nAssetNumber) {
    TZephelProtocolAsset* asset = m_LastAsset.nNumber == nAssetNumber ? m_LastAsset.pAsset : nullptr;
    if (!asset) asset = LookUpProtocolAsset(nAssetNumber);
    return asset && asset->Notify() ? asset : nullptr;
  }
  // The table's entry, which becomes the last asset; null for an unknown number.
  TZephelProtocolAsset* LookUpProtocolAsset(std::int64_t nAssetNumber);
  // By the server's identifier; a blank exchange matches any.
  TZephelProtocolAsset* FindProtocolAsset(const TAssetIdentifier& asset);
  // Points m_Decoder after the asset number with which the payload begins.
  TZephelProtocolAsset* ReadProtocolAsset(TByteSpan frame, std::size_t header);
  // The server's string and exchange byte, in this order, as the library's identifier.
  TAssetIdentifier ReadTranslatedAsset();

  void CloseConnection(TCloseReasonType reason);
  // The same, and logs and reports `text`.
  void RejectMessage(TCloseReasonType reason, const std::string& text, TExceptionType kind = {});

  std::int64_t m_nAssetNumber = 0;     // the one that ReadProtocolAsset read last
  bool m_bFirstServerExchange = true;  // no exchange description has come in this session
  bool m_bNewReplay = false;           // the connection has dropped since the last replay request

 private:
  struct THistoryPacket;
  // One ranking of an exchange, and the assets of its full list while that arrives.
  struct TDataAssetRanking {
    std::int32_t nID = 0;
    TAssetRankingType artCriterionType{};
    std::string strLabel;
    bool bSolicitouAtivos = false;
    std::optional<TAssetIDList> lstBufferAssets;
  };
  struct TBolsaRankings {
    std::uint8_t nBolsa = 0;
    bool bComplete = false;
    std::vector<TDataAssetRanking> lstRankings;
  };
  using TSubscribedRanking = std::pair<std::uint8_t, std::string>;
  using TTrevaneEntries = std::vector<std::pair<std::string, TrevaneAgentRec>>;

  // realtime_processor.cpp. The messages of a series' trades and items are not among those dispatched here.
  bool DispatchRealTimeMessage(TByteSpan frame, std::uint8_t id);
  void WithHistoricTimerPaused(void (TZephelClientRTProcessor::*handler)(TByteSpan), TByteSpan frame);
  void ProcessProtocolDescriptor(TByteSpan frame);
  TAssetMarket MarketOf(std::uint8_t nExchange) const;
  void SupersedeReplayAsset(const TZephelProtocolAsset& newer);
  // In line: every trade and bar is counted.
  static void CountMessage(TMarketCounts& counts, const TAssetMarket& market) {
    if (market.bIsBMF) {
      ++counts.nBMF;
    } else if (market.bIsBovespa) {
      ++counts.nBovespa;
    } else if (market.bIsCripto) {
      ++counts.nCripto;
    } else if (market.bIsMarlow) {
      ++counts.nMarlow;
    }
  }
  // The time for the latency statistics, or 0: only one message in `oneIn` pays for reading the clock.
  std::int64_t SampleArrivalTime(std::uint32_t oneIn) { return m_Sampler.Draw(oneIn) ? GetNanoTickCount() : 0; }
  // How far a date is from the clock that the asset's data follows, in milliseconds. A live asset's delay is in line:
  // it is taken twice a trade, for the trade and for its daily bar, which most often bear the same date.
  std::int64_t DelayOf(const TZephelProtocolAsset& asset, TDateTime date) const {
    if (asset.Market().bIsReplay) return ReplayDelayOf(date);
    // MilliSecondsBetween(date, GetServerDateTime()) as the frame arrived, without the server's date in between.
    return std::abs(MillisecondsOf(date) - GetServerMillisecondsAtFrame());
  }
  // DateTimeToMilliseconds, of the same date as the last time kept: a date of the same bits has the same milliseconds.
  std::int64_t MillisecondsOf(TDateTime date) const {
    const auto bits = std::bit_cast<std::uint64_t>(date);
    if (bits != m_LastDelayDate.nBits) m_LastDelayDate = {bits, DateTimeToMilliseconds(date)};
    return m_LastDelayDate.nMilliseconds;
  }
  std::int64_t ReplayDelayOf(TDateTime date) const;
  // Whether the asset's first daily values go to the log.
  static bool LogsDailyValues(const TZephelProtocolAsset& asset);

  // realtime_processor_books.cpp
  void ProcessOfferMessage(TByteSpan frame, std::size_t header, std::string_view operation, TCloseReasonType reason,
                           auto decode);
  void ProcessPriceMessage(TByteSpan frame, std::size_t header, std::string_view operation, TCloseReasonType reason,
                           auto decode);
  void ProcessBookAddOffer(TByteSpan frame);
  void ProcessBookEditOffer(TByteSpan frame);
  void ProcessBookDeleteOffer(TByteSpan frame);
  void ProcessOfferBook(TByteSpan frame);
  void ProcessBookPriceAddGroup(TByteSpan frame);
  void ProcessBookPriceEditGroup(TByteSpan frame);
  void ProcessBookPriceDeleteGroup(TByteSpan frame);
  void ProcessPriceBook(TByteSpan frame);
  void ProcessNewTinyBook(TByteSpan frame);
  void DeliverTinyBook(TZephelProtocolAsset& asset, NewTinyBookSignal tinyBook);

  // realtime_processor_trades.cpp
  bool CheckSignalValidity(TDateTime date, double price);
  void ProcessTradeSignal(TZephelProtocolAsset& asset, const IntraSignal& trade, bool bFirst);
  void CheckTradeDelay(const TZephelProtocolAsset& asset, const IntraSignal& trade);
  void ReportLateTrade(const TZephelProtocolAsset& asset, const IntraSignal& trade, std::int64_t delay);
  void DeliverTrade(const TZephelProtocolAsset& asset, const IntraSignal& trade);
  // A live item for the host's queue. Of the items of frames that arrived together, the first goes at once, so that a
  // lone trade waits for nothing; the others are held and go in runs, under one turn of the queue's lock each: the
  // last run goes once the frames are handled, or before a frame of another kind, whose hand-overs they then precede.
  // The item's bytes are copied once, into the item that goes or is held.
  void HandOver(const TDataSerieIdentifier& serie, TByteSpan item);
  void HandHeldOver();
  void FramesHandled() override;
  // Whether the client follows the asset: the subscriptions are searched only when they changed since the last time.
  bool IsFollowed(const TZephelProtocolAsset& asset) const {
    const auto& followed = asset.Followed();
    return followed.nAtChange == m_dctSubcridedAssets.Changes() ? followed.bFollowed : FindFollowed(asset);
  }
  bool FindFollowed(const TZephelProtocolAsset& asset) const;
  void ProcessNewTrade(TByteSpan frame);
  void ProcessNewAgentTrade(TByteSpan frame);
  void ProcessAgentTradeCancel(TByteSpan frame);
  void ProcessAgentTradeHistory(TByteSpan frame);
  static PlayerHistory ParsePlayerHistory(TByteSpan block);

  // realtime_processor_events.cpp
  void ProcessNewDailySignal();
  void ProcessTradeCancel(TByteSpan frame);
  void ProcessNewAssetState(TByteSpan frame);
  void ProcessTheoreticalPrice(TByteSpan frame);
  void ProcessCloseMessage(TByteSpan frame);
  void ProcessAdjusts(TByteSpan frame);

  // realtime_processor_series.cpp
  void ProcessSerieMessage(TByteSpan frame, std::string_view operation, auto apply);
  // A message that could not be applied: `thrower` is the asset whose decoding threw `failure`, or null.
  void FailSerieMessage(std::string_view operation, const TZephelProtocolAsset* thrower, std::string_view failure);
  void ProcessDataSerieQuote(TByteSpan frame);
  void ProcessDataSerieTrade(TByteSpan frame);
  void ProcessDataSerieQuoteDelete(TByteSpan frame);
  void NoteReplayQuote(const TZephelProtocolAsset& asset, const TDataSerieIdentifier& serie);
  void DeliverSerieItem(TZephelProtocolAsset& asset, const TSerieSignal& signal);
  void CheckDailyBar(TZephelProtocolAsset& asset, const TSerieSignal& signal, const DailyQuoteSignalRec& bar);
  void LogDailyValues(TZephelProtocolAsset& asset, const TDataSerieIdentifier& serie, const DailyQuoteSignalRec& bar);
  void ReportLateDailyBar(const TDataSerieIdentifier& serie, const DailyQuoteSignalRec& bar, std::int64_t delay);
  void CheckWinPause(const TDataSerieIdentifier& serie);

  // realtime_processor_history.cpp
  void ProcessDataSerieHistoryResult(TByteSpan frame);
  bool MatchHistoryRequest(const THistoryPacket& packet);
  void ReceiveHistoryPacket(DataSerieRequest& request, THistoryPacket& packet);
  void FinishHistoryDownload(const THistoryPacket& packet);
  void LogDownload(const DataSerieRequest& request, TPageDataSerie& items) const;
  void DeliverHistory(DataSerieRequest request, std::shared_ptr<TPageDataSerie> items, const THistoryPacket& packet);
  void ProcessDataSerieChecksum(TByteSpan frame);
  void ProcessOutdatedSerieInfo(TByteSpan frame);
  void ProcessDataSerieProgress(TByteSpan frame);

  // realtime_processor_lists.cpp
  void RenewLists();
  void RenewSecurityLists();
  void ClearReceivedIndexes();
  void ProcessIndexList(TByteSpan frame);
  void ProcessIndexComposition(TByteSpan frame);
  void ProcessSecurityList(TByteSpan frame);
  void ProcessAssetRemove(TByteSpan frame);
  void ProcessExchangeInfo(TByteSpan frame);

  // realtime_processor_rankings.cpp
  void RenewRankings();
  TBolsaRankings* FindBolsaRankings(std::uint8_t nBolsa);
  static TDataAssetRanking* FindRankingByLabel(TBolsaRankings& entry, std::string_view label);
  static TDataAssetRanking* FindRankingByID(TBolsaRankings& entry, std::int32_t nID);
  static void PostRankingList(const TBolsaRankings& entry, std::uint8_t nBolsa);
  void ResubscribeRankings(std::uint8_t nBolsa);
  void SubsUnsubsAssetRanking(const std::string& strRanking, std::uint8_t nBolsa, bool bSubscribe);
  void UpdateSubscribedRankings(std::uint8_t nBolsa, const std::string& strRanking, bool bSubscribe);
  void ClearBolsaRankings();
  void SendTrevaneRankingSubscribe();
  void SubscribeAllTrevaneRankingAsset();
  void ProcessAssetsRankingList(TByteSpan frame);
  void ProcessAssetsRankingFull(TByteSpan frame);
  void ProcessTickerRanking(TByteSpan frame, std::size_t header, TMessageID message);
  void ProcessAssetsRankingNew(TByteSpan frame);
  void ProcessAssetsRankingUpdate(TByteSpan frame);
  void ProcessAssetsRankingDelete(TByteSpan frame);
  void ProcessTrevaneRankingFull(TByteSpan frame);
  void ProcessTrevaneRankingAsset(TByteSpan frame);

  // realtime_processor_services.cpp
  void RenewServices();
  void ProcessDaysRequest(TByteSpan frame);
  void ProcessAssetMomentPrice(TByteSpan frame);
  void ProcessAssetSSRInfo(TByteSpan frame);
  void ProcessIVServiceToClient(TByteSpan frame);
  TIVRankSignal ReadIVRankSignal();
  void ProcessIVRankMessage();
  void ProcessIVRankUpdate();
  void ProcessIVRankHistoryResponse();
  void ProcessExchangeTypeList(TByteSpan frame);
  void ProcessExchangeRankingFull(TByteSpan frame);
  void ProcessExchangeRankingNew(TByteSpan frame) { ProcessExchangeRankingChange(frame, false); }
  void ProcessExchangeRankingUpdate(TByteSpan frame) { ProcessExchangeRankingChange(frame, true); }
  void ProcessExchangeRankingChange(TByteSpan frame, bool bIsUpdate);
  void ProcessTunnel(TByteSpan frame);
  void ProcessMarketTotal(TByteSpan frame);
  void ProcessAssetStateList(TByteSpan frame);
  void ProcessIcebergInfo(TByteSpan frame);

  std::unordered_map<std::int64_t, TZephelProtocolAsset> m_ProtocolTableByID;
  // The entry that the last frame named, which the next one nearly always names too; forgotten whenever an entry
  // leaves the table (a node's address holds until then).
  struct TLastAsset {
    std::int64_t nNumber = 0;
    TZephelProtocolAsset* pAsset = nullptr;
  } m_LastAsset;
  bool m_bCorrupted = false;  // a trade was invalid: none is trusted until the next connection
  ReplayClockRec m_ReplayClock;
  TArrivalSampler m_Sampler;

  std::vector<TAdjustmentRec> m_lstReceivingAdjusts;
  std::vector<std::uint8_t> m_arHasAgentSummary;
  bool m_bWasRequestedIndexList = false;
  std::vector<std::string> m_lstListOfIndexes;
  std::map<std::string, std::vector<TAtivoDeUmIndice>, TTextLess> m_lstListOfIndexComposition;
  std::map<std::int64_t, TResultSecurityList> m_dctPendingSecurityList;

  std::vector<TBolsaRankings> m_lstRankingsDasBolsas;
  std::vector<TSubscribedRanking> m_lstSubscribedRankings;
  std::vector<std::uint8_t> m_arBolsasRanking;
  bool m_bRequestedTrevaneRanking = false;
  std::optional<TTrevaneEntries> m_lstRankingsTrevane;
  TAssetIDList m_lstAssetRankingSusbcribed;  // sorted
  std::map<TAssetIdentifier, std::vector<TrevaneAgentRec>> m_dctRankingTrevaneAsset;

  std::optional<DaysRequestRec> m_PendigReplayDays;
  std::int64_t m_nRequestDelay = 0;  // when the last days request went out
  std::unordered_map<std::string, std::int64_t> m_dctPendingAssetMomentPrice;
  std::unordered_map<std::int64_t, TIVRankHistoric> m_IVRankResponses;
  std::optional<std::vector<TExchangeRankingType>> m_lstTypesExchangesRanking;
  std::map<std::uint16_t, std::vector<TExchangeRankingEntry>> m_dctSubsExchangeRanking;
  bool m_bPendingExchangeRankTypes = false;

  std::vector<TDataSerieQuote> m_lstHeldQuotes;  // the first m_nHeldQuotes are held; the others are room to reuse
  std::size_t m_nHeldQuotes = 0;
  // Of the frames that arrive together, the first item goes to the host's queue at once and the others in runs, so
  // that its lock is taken and its thread woken once a run. A run is as long as all that those frames handed over
  // before it, from the shortest to the longest here: the first items of a burst wait for few others to be decoded,
  // and a flood's for no more than the longest run, while it costs a hand-over for every so many items.
  static constexpr std::size_t c_nShortestRun = 16;
  static constexpr std::size_t c_nLongestRun = 64;
  std::size_t m_nHandedOver = 0;              // of the frames that arrived together
  std::size_t m_nRunLength = c_nShortestRun;  // of the next run, which is handed over once it holds that many

  // What keeps the log and the statistics from being flooded.
  std::int64_t m_nTradeDelayCount = 0;
  std::int64_t m_nDailyDelayCount = 0;
  // The last date whose delay was taken, as its bits, and its milliseconds; at first those of the date 0.
  struct TDelayDate {
    std::uint64_t nBits = std::bit_cast<std::uint64_t>(0.0);
    std::int64_t nMilliseconds = DateTimeToMilliseconds(0.0);
  };
  mutable TDelayDate m_LastDelayDate;
  std::int64_t m_nLastWinReceived = 0;
  std::int64_t m_nLastSendStat = 0;
  bool m_bSentStat = false;
  bool m_bLogNewDailySignal = true;
  bool m_bLogFastTicker = true;
};

}  // namespace velmar
