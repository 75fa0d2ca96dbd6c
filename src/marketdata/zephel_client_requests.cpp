// The requests of a market-data client. They run on the caller's thread and only hand over.

#include "marketdata/zephel_client.h"
#include "model/market/market_session.h"
#include "model/market/replay_records.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_nChecksumFixPriority = 10;
// Replaces c_nAllItems for series that are fetched in batches.
constexpr std::int32_t c_nItemsPerBatch = 102'400;
// Used as the candle count when a request is limited by its dates and not by a number of items.
constexpr std::int32_t c_nAllItems = -1;

}  // namespace

// An asset that Accepts turns down is dropped without a log line or an error to the caller. The id
// needs a row in c_AssetRequests, where the receiving side finds the handler for a message that
// carries one asset.
void TZephelClient::PostAssetRequest(TMessageID id, const TAssetIdentifier& AssetID) const {
  if (Accepts(AssetID)) PostToClient(id, AssetID);
}

void TZephelClient::AddUnsubscribeAll() { PostRequest(WM_UNSUBSCRIBE_ALL); }

// Posted so that the exchange manager is changed on the client's thread and not on the caller's. A
// value of 0 clears every exchange.
void TZephelClient::ClearExchangeManager(std::uint8_t nExchange) { PostToClient(WM_CLEAR_EXCHANGE_MANAGER, nExchange); }

void TZephelClient::BovespaMarketSessionChange(const TMarketSession& a_msBovespaMarketSession) {
  // A session without an opening time is ignored, so it can't replace the session the processor is
  // working with.
  if (a_msBovespaMarketSession.GetOpenTime() == 0) return;
  PostRequest(WM_BOVESPA_MARKETSESSION_CHANGE, a_msBovespaMarketSession);
}

// The list is taken by value and moved into the message, so the caller's thread shares no strings
// with the client's.
void TZephelClient::TrevaneExportReconfig(std::vector<std::string> lstAssets, std::uint8_t nExchange) {
  PostToClient(WM_TREVANEEXPORT_RECONFIG, std::move(lstAssets), nExchange);
}

// The series and its frequency are sent as one entry, which HandleSubscribeDataSerie reads back as
// first and second. After termination nothing is queued.
void TZephelClient::SubscribeDataSerie(const TDataSerieIdentifier& a_DataSerieID,
                                       TFrequencySerieUpdate a_fsuFrequency) {
  if (!IsTerminated()) m_mhSubscribeDataSerie.Send(a_DataSerieID, a_fsuFrequency);
}

void TZephelClient::UnSubscribeDataSerie(const TDataSerieIdentifier& a_DataSerieID) {
  if (!IsTerminated()) m_mhUnsubscribeDataSerie.Send(a_DataSerieID);
}

// Posted without the Accepts check that PostAssetRequest makes. The payload is still a single
// asset, so the message is served from the same table as those requests.
void TZephelClient::UnSubscribeAllDataSeries(const TAssetIdentifier& AssetID) {
  PostRequest(WM_UNSUBSCRIBE_ALL_DATASERIE, AssetID);
}

// Shares its hand-over with RequestDataSerieChecksumFix, so ordinary requests and checksum repairs
// come out of the same batches.
void TZephelClient::RequestQuoteSerie(DataSerieRequest SerieRequest) {
  m_mhDataSerieRequest.Send(std::move(SerieRequest));
}

void TZephelClient::RemoveDataSerieRequest(const TDataSerieIdentifier& a_DataSerieID) {
  m_mhRequestRemoveDataserie.Send(a_DataSerieID);
}

// Intraday series have a checksum per day, the others one per year.
void TZephelClient::RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart,
                                             TThreadID ReturnThreadID, std::int32_t nRebuildCount) {
  // A start of 0 counts as a day for every series: DateOf leaves it at 0, whereas StartOfTheYear
  // would turn it into the first day of a year. Otherwise 17 May 14:30 becomes 17 May for an
  // intraday series and 1 January of that year for a daily one.
  const bool byDay = DataSerieID.IsIntraday() || dtStart == 0;
  m_mhRequestDataserieChecksum.Send({.DataSerieID = DataSerieID,
                                     .dtStart = byDay ? DateOf(dtStart) : StartOfTheYear(dtStart),
                                     .ThreadID = ReturnThreadID,
                                     .nRebuildCount = nRebuildCount});
}

// Asks for the series again between the two dates, through the same queue as RequestQuoteSerie but
// with a priority of its own.
void TZephelClient::RequestDataSerieChecksumFix(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart,
                                                TDateTime dtEnd, TThreadID ReturnThreadID) {
  if (IsTerminated()) {
    // Unlike the other requests that check for termination, this one logs an error when it is
    // dropped, with the series it was meant for.
    return AppendLogError("TZephelClient.RequestDataSerieChecksumFix: ERRO=Terminated :{}", DataSerieID.ToString());
  }
  // Both end fields start out with the same date, and the candle count is open until the series
  // type is checked below.
  DataSerieRequest request{.DataSerieID = DataSerieID,
                           .qidBegin = {dtStart},
                           .qidEnd = {dtEnd},
                           .nCandles = c_nAllItems,
                           .ThreadID = ReturnThreadID,
                           .qidOriginalEnd = {dtEnd},
                           .nPriority = c_nChecksumFixPriority};
  // Trade and price-action series are fetched in pieces of 102,400 items. Their total progress is
  // the length of the period in milliseconds, so one hour gives 3,600,000. emplace() creates an
  // empty batch list, which requests for other series go without.
  if (DataSerieID.IsTradeSerie() || DataSerieID.IsPriceActionSerie()) {
    request.nCandles = c_nItemsPerBatch;
    request.nBatchesTotalProgress = MilliSecondsBetween(dtStart, dtEnd);
    request.lstBatches.emplace();
  }
  m_mhDataSerieRequest.Send(std::move(request));
}

void TZephelClient::SubscribeAdjustHistory(const TAssetIdentifier& AssetID, TDateTime dtLastUpdate,
                                           bool bChecksumReload) {
  // The values go in by position: the last-update date is read as dtRequest and the checksum flag
  // as bReload in HandleAdjustHistory.
  if (!IsTerminated()) m_mhRequestAdjustTicker.Send({AssetID, dtLastUpdate, bChecksumReload});
}

// Subscriptions go through a hand-over, which the client's thread empties 30 at a time;
// unsubscribing and refreshing each post a message of their own.
void TZephelClient::SubscribeOfferBook(const TAssetIdentifier& AssetID) {
  if (Accepts(AssetID)) m_mhSubscribeOfferBook.Send(AssetID);
}

void TZephelClient::UnsubscribeOfferBook(const TAssetIdentifier& AssetID) {
  PostAssetRequest(WM_UNSUBSCRIBE_BOOK, AssetID);
}

void TZephelClient::RefreshSubscribeOfferBook(const TAssetIdentifier& AssetID) {
  PostAssetRequest(WM_REFRESH_BOOK, AssetID);
}

void TZephelClient::SubscribePriceBook(const TAssetIdentifier& AssetID) {
  if (Accepts(AssetID)) m_mhSubscribePriceBook.Send(AssetID);
}

// The price book travels under the MINI_BOOK ids, while the plain BOOK ids belong to the offer
// book.
void TZephelClient::UnsubscribePriceBook(const TAssetIdentifier& AssetID) {
  PostAssetRequest(WM_UNSUBSCRIBE_MINI_BOOK, AssetID);
}

void TZephelClient::RefreshSubscribePriceBook(const TAssetIdentifier& AssetID) {
  PostAssetRequest(WM_REFRESH_MINI_BOOK, AssetID);
}

// Uses a hand-over like the other books, but the receiving side empties it in one go and not in
// batches of 30.
void TZephelClient::SubscribeTinyBook(const TAssetIdentifier& AssetID) {
  if (Accepts(AssetID)) m_mhSubscribeTinyBook.Send(AssetID);
}

void TZephelClient::UnsubscribeTinyBook(const TAssetIdentifier& AssetID) {
  PostAssetRequest(WM_UNSUBSCRIBE_TINY_BOOK, AssetID);
}

// The asset inside the request is what gets checked; the request is then handed over whole, with
// its other settings.
void TZephelClient::SubscribeIVRank(const TIVRankRequest& Request) {
  if (Accepts(Request.AssetID)) m_mhSubscribeIVRank.Send(Request);
}

// Needs the asset alone, because it ends all rank subscriptions of that asset at once.
void TZephelClient::UnsubscribeAllIVRanks(const TAssetIdentifier& a_AssetID) {
  PostAssetRequest(WM_UNSUBSCRIBE_IVRANK, a_AssetID);
}

// Has its own queue, so a burst of history requests doesn't use up the batches of the rank
// subscriptions.
void TZephelClient::RequestHistoryIVRank(const TIVRankRequest& Request) {
  if (Accepts(Request.AssetID)) m_mhRequestHistoryIVRank.Send(Request);
}

void TZephelClient::SubscribeTunnel(const TAssetIdentifier& a_AssetID) {
  if (Accepts(a_AssetID)) m_mhSubscribeTunnel.Send(a_AssetID);
}

void TZephelClient::UnsubscribeTunnel(const TAssetIdentifier& a_AssetID) {
  PostAssetRequest(WM_UNSUBSCRIBE_TUNNEL, a_AssetID);
}

// Posted directly, unlike the book and tunnel subscriptions, so each call makes one message and no
// batch limit applies.
void TZephelClient::SubscribeIcebergInfo(const TAssetIdentifier& a_AssetID) {
  PostAssetRequest(WM_SUBSCRIBE_ICEBERG_INFO, a_AssetID);
}

void TZephelClient::UnsubscribeIcebergInfo(const TAssetIdentifier& a_AssetID) {
  PostAssetRequest(WM_UNSUBSCRIBE_ICEBERG_INFO, a_AssetID);
}

// The exchange must be posted as a uint8_t, since DispatchRequest reads it back as that type.
void TZephelClient::SubscribeMarketTotals(std::uint8_t a_nExchange) {
  PostRequest(WM_SUBSCRIBE_MARKET_TOTALS, a_nExchange);
}

void TZephelClient::UnsubscribeMarketTotals(std::uint8_t a_nExchange) {
  PostRequest(WM_UNSUBSCRIBE_MARKET_TOTALS, a_nExchange);
}

void TZephelClient::RequestAssetStateListSubscription(TAssetStateListRequest a_Request) {
  // Only termination is checked here; the request does not pass through Accepts.
  if (!IsTerminated()) m_mhRequestAssetStateSubscribe.Send(std::move(a_Request));
}

// The two dates have the same type, so swapping them would still compile and would reach the
// processor as a reversed period.
void TZephelClient::SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime a_dtStartDate, TDateTime a_dtEndDate) {
  PostRequest(WM_SUBSCRIBE_AGENT_SUMMARY, nBolsa, a_dtStartDate, a_dtEndDate);
}

void TZephelClient::UnsubscribeAgentSummary(std::uint8_t nBolsa) { PostRequest(WM_UNSUBSCRIBE_AGENT_SUMMARY, nBolsa); }

void TZephelClient::SubscribePlayer(std::uint8_t nBolsa, std::int32_t a_nAgent, TDateTime a_dtStartDate,
                                    TDateTime a_dtEndDate) {
  // The exchange, the agent and the dates must keep this order, as the receiving side hands them
  // to the processor by position.
  PostRequest(WM_SUBSCRIBE_PLAYER, nBolsa, a_nAgent, a_dtStartDate, a_dtEndDate);
}

void TZephelClient::UnsubscribePlayer(std::uint8_t nBolsa, std::int32_t a_nAgent) {
  PostRequest(WM_UNSUBSCRIBE_PLAYER, nBolsa, a_nAgent);
}

// The receiving side takes these until its queue is empty, with no batch limit.
void TZephelClient::RequestNewInfoTickerDynamic(const TAssetIdentifier& AssetID) {
  if (Accepts(AssetID)) m_mhInfoTicker.Send(AssetID);
}

void TZephelClient::RequestTickerList(std::string strWord, std::uint8_t SearchType, TSecurityType SecurityType,
                                      TSecuritySubType SecuritySubType, std::string strBolsa, std::string strCountry,
                                      TSearchResultType ResultType) {
  // The search terms are packed into one record because the receiving side reads a single
  // TReqTickerMsgRec; the strings are moved into it.
  PostRequest(WM_REQUEST_TICKER_LIST, TReqTickerMsgRec{std::move(strWord), SearchType, SecurityType, SecuritySubType,
                                                       std::move(strBolsa), std::move(strCountry), ResultType});
}

void TZephelClient::RequestSecurityList(std::string strTicker, std::uint8_t nBolsa, TSecurityListType slType,
                                        TBrivantoType btType) {
  PostRequest(WM_REQUEST_SECURITY_LIST, SecurityList{std::move(strTicker), nBolsa, slType, btType});
}

void TZephelClient::RequestIndexList() { PostRequest(WM_REQUEST_INDEX_LIST); }

void TZephelClient::RequestIndexComposition(std::string a_strIndice) {
  PostRequest(WM_REQUEST_INDEX_COMPOSITION, std::move(a_strIndice));
}

void TZephelClient::RequestAssetMomentPrice(std::string strTicker, std::uint8_t nBolsa, TDateTime dtDate) {
  if (!IsTerminated()) m_mhRequestAssetMomentPrice.Send({std::move(strTicker), nBolsa, dtDate});
}

void TZephelClient::ReplayRequestDaysAvailable(const DaysRequestRec& DaysRequest) {
  // With no assets there is nothing to look up, so no message is posted and the caller gets no
  // answer.
  if (!DaysRequest.arrAssetID.empty()) PostToClient(WM_REPLAY_AVAILABLE, DaysRequest);
}

void TZephelClient::RequestAssetRankingList(std::uint8_t a_nBolsa) {
  PostRequest(WM_REQUEST_ASSET_TRANKING_LIST, a_nBolsa);
}

void TZephelClient::SubscribeAssetRanking(std::string a_strRanking, std::uint8_t nBolsa) {
  PostRequest(WM_SUBSCRIBE_RANKING, std::move(a_strRanking), nBolsa);
}

void TZephelClient::UnsubscribeAssetRanking(std::string a_strRanking, std::uint8_t nBolsa) {
  PostRequest(WM_UNSUBSCRIBE_RANKING, std::move(a_strRanking), nBolsa);
}

// The cleared identifier stands for the whole ranking, which lets both forms share one hand-over.
// For the same reason, passing a cleared asset to the other overload also subscribes to
// everything.
void TZephelClient::SubscribeTrevaneRanking() { SubscribeTrevaneRanking(TAssetIdentifier::Clear()); }

void TZephelClient::SubscribeTrevaneRanking(const TAssetIdentifier& a_AssetID) {
  m_mhSubscribeTrevaneRanking.Send(a_AssetID);
}

// Here the whole ranking is marked by the absence of a payload and not by a cleared identifier;
// the receiving side tells the two forms apart with Find.
void TZephelClient::UnsubscribeTrevaneRanking() { PostToClient(WM_UNSUBSCRIBE_TREVANE_RANKING); }

void TZephelClient::UnsubscribeTrevaneRanking(const TAssetIdentifier& a_AssetID) {
  PostToClient(WM_UNSUBSCRIBE_TREVANE_RANKING, a_AssetID);
}

void TZephelClient::RequestTypesExchangeRanking() { PostRequest(WM_REQUEST_RANKING_EXCHANGE_TYPES); }

// One id serves both directions, and the flag tells the processor which is meant. The rank id is
// posted as a uint16_t, the type the receiving side asks for.
void TZephelClient::SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe) {
  PostRequest(WM_SUBSCRIBE_EXCHANGE_RANKING, nRankID, bSubscribe);
}

}  // namespace velmar
