// The market-data requests, each forwarded to the client of its exchange.

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/globals.h"
#include "core/log_text.h"
#include "hub/data_feed_manager.h"
#include "hub/exchange_rules.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_replay_client.h"
#include "model/market/market_session.h"
#include "model/market/replay_records.h"
#include "model/market/zephel_manager.h"

namespace velmar {
namespace {

using enum TServerRequestType;

// Indexes, the ranking of all assets and the session times come from this exchange's server.
constexpr std::uint8_t c_nBovespa = 'B';
constexpr std::uint8_t c_nNoSecurityFilter = 254;

// The call of a client's request, with a copy of its arguments.
template <class... Params, class... Args>
auto Call(void (TZephelClient::*request)(Params...), const Args&... args) {
  // The arguments are captured by value because the call may run long after the caller has
  // returned, once the exchange is ready. The request's parameter types and the arguments are
  // deduced separately, so an argument may still convert to its parameter. An overloaded method
  // can't be passed here, as the compiler couldn't choose between the overloads; those need a
  // lambda.
  return [=](TZephelClient& client) { (client.*request)(args...); };
}

// For the log of a request that has to wait. It refers to its arguments, and formats them only when asked.
template <class... Args>
auto Describe(fmt::format_string<const Args&...> format, const Args&... args) {
  // A temporary argument, such as the text from BolsaToStr, lives only until the end of the
  // statement that makes the request. The description must therefore be used before the request
  // returns, and must not be stored with the waiting call.
  return [format, &args...] { return fmt::format(format, args...); };
}

auto DescribeSerie(const TDataSerieIdentifier& id) {
  // Holds a reference to the identifier, so it has the same short life as the result of Describe.
  return [&id] { return "DataSerie=" + id.ToString(); };
}

std::string PeriodText(TDateTime start, TDateTime end) {
  return fmt::format("Start={} End={}", DateTimeToLogStr(start), DateTimeToLogStr(end));
}

}  // namespace

void TDataFeedManager::Request(TServerRequestType type, TClientKey key, const TDescribe& describe, TZephelCall call) {
  // Read before the key is moved into the closure below. The order in which arguments are
  // evaluated is not fixed, so the call must not both read and move the key.
  const auto exchange = key.nExchange;
  WhenReady(type, exchange, describe, [this, type, key = std::move(key), call = std::move(call)] {
    // The client is looked up when the call finally runs, not when the request is made, so a wait
    // doesn't leave it with an outdated pointer. If there is no client even then, the request is
    // dropped.
    if (auto* client = GetZephelClient(key, ServerRequestTypeToStr(type), TLookup::Create)) call(*client);
  });
}

void TDataFeedManager::RequestForAsset(TServerRequestType type, const TAssetIdentifier& AssetID,
                                       void (TZephelClient::*request)(const TAssetIdentifier&)) {
  const auto describe = [&] { return "Asset=" + AssetID.ToString(); };
  // The two closures differ on purpose: describe refers to the caller's asset and serves only
  // during this statement, while Call keeps its own copy for later.
  Request(type, TClientKey::Of(AssetID), describe, Call(request, AssetID));
}

void TDataFeedManager::ToExistingClient(std::string_view from, const TClientKey& key, const TZephelCall& call) {
  // The path for cancelling and refreshing. It never waits and looks only for a client that
  // exists, since a client that was never created has nothing to cancel. Without one, nothing
  // happens.
  if (auto* client = GetZephelClient(key, from, TLookup::Existing)) call(*client);
}

void TDataFeedManager::ToExistingClient(std::string_view from, const TAssetIdentifier& AssetID,
                                        void (TZephelClient::*request)(const TAssetIdentifier&)) {
  ToExistingClient(from, TClientKey::Of(AssetID), Call(request, AssetID));
}

void TDataFeedManager::ToExistingClientIfReady(std::string_view from, const TClientKey& key, const TZephelCall& call) {
  // A request for an exchange that isn't ready is dropped here, whereas Request would hold it
  // until it is.
  if (IsServerFileReadyForExchange(key.nExchange)) ToExistingClient(from, key, call);
}

// Sessions.

void TDataFeedManager::StartDataRequest(BrivantoServiceType service, const TServerExchanges& arExchanges) {
  // Held to the end, so that no asset joins the waiting list between the posts and the hand-over
  // below. AddSyntheticAsset can take the same lock again on this thread, so it has to allow
  // re-entry.
  const TLock lock(m_csCreateZephel);
  ForEachZephelClient([&](TZephelClient& client) {
    // Both must match: the service, and the exchanges of the client. Replay and ordinary clients
    // are told apart by the service.
    if (client.GetServiceType() != service || !client.MatchExchanges(arExchanges)) return;
    SafePostThreadMessage(client.ThreadID(), WM_START_DATA_REQUEST);
  });
  // The list is emptied before the loop, because AddSyntheticAsset puts an asset back while there
  // is still no manager. Looping over the member itself would then change the vector under its own
  // iterators.
  for (const auto& asset : std::exchange(m_lstWaitingSyntheticAsset, {})) AddSyntheticAsset(asset);
}

void TDataFeedManager::AddSyntheticAsset(const TAssetIdentifier& AssetID) {
  // Loaded once, so the test and the call use the same manager. Until there is one, the asset
  // waits in the list that StartDataRequest empties.
  if (auto* manager = g_ZephelManager.load()) return manager->AddSyntheticAsset(AssetID);
  const TLock lock(m_csCreateZephel);
  m_lstWaitingSyntheticAsset.push_back(AssetID);
}

void TDataFeedManager::UnsubscribeAllZephel(std::int32_t nClientIndex) {
  ForEachZephelClient([&](TZephelClient& client) {
    // The index alone isn't enough: a replay client is passed over even if its index matches.
    if (!client.IsReplayClient() && client.GetClientIndex() == nClientIndex) client.AddUnsubscribeAll();
  });
}

void TDataFeedManager::ClearExchangeManager(std::uint8_t nExchange) {
  // Goes to every client rather than to the one of the exchange, and leaves it to each what to do
  // with the number.
  ForEachZephelClient(Call(&TZephelClient::ClearExchangeManager, nExchange));
}

void TDataFeedManager::BovespaMarketSessionChange(const TMarketSession& Session) {
  const auto describe = [&] { return Session.ToString(); };
  // The session always goes to this one exchange's client, whatever the session itself contains.
  Request(srtBovespaMarketSessionChange, TClientKey::Of(c_nBovespa), describe,
          Call(&TZephelClient::BovespaMarketSessionChange, Session));
}

void TDataFeedManager::ResetAssetDailyLog(const TAssetIdentifier& AssetID) {
  ToExistingClient("ResetAssetDailyLog", AssetID, &TZephelClient::ResetAssetDailyLog);
}

void TDataFeedManager::TrevaneExportReconfig(const std::vector<std::string>& lstExport) {
  // The readiness of the default exchange stands for all of them here. The list is copied into the
  // closure, since the caller's may be gone by the time it runs.
  WhenReady(srtTrevaneExportReconfig, TClientKey::Default().nExchange, Describe("Count={}", lstExport.size()),
            [this, lstExport] { SendTrevaneExport(lstExport); });
}

// Each exchange gets the settings and its own assets. The settings alone end an exchange's export.
void TDataFeedManager::SendTrevaneExport(const std::vector<std::string>& lstExport) {
  constexpr std::string_view from = "TrevaneExportReconfig";
  // A list no longer than the settings names no assets. Every ordinary client then gets it whole,
  // with 0 in place of an exchange.
  if (lstExport.size() <= c_nTrevaneSettingLines) {
    return ForEachZephelClient([&](TZephelClient& client) {
      if (!client.IsReplayClient()) client.TrevaneExportReconfig(lstExport, 0);
    });
  }

  // One bit for each value a byte can have, so any exchange can be used as an index without a
  // range check.
  std::bitset<256> exporting;
  for (auto& [exchange, lines] : SplitTrevaneExport(lstExport)) {
    if (auto* client = GetZephelClient(TClientKey::Of(exchange), from, TLookup::Create)) {
      client->TrevaneExportReconfig(std::move(lines), exchange);
      // Marked only after the assets were handed to a client. An exchange for which none was found
      // stays unmarked and is tried again below, with the settings alone.
      exporting.set(exchange);
    }
  }
  // The range is valid because shorter lists have already returned above.
  const std::vector settings(lstExport.begin(), lstExport.begin() + c_nTrevaneSettingLines);
  // Runs from 'A' to 254. The bound has to stay below UINT8_MAX: a byte can't exceed it, so a test
  // with <= would never end. If 'B' and 'F' export, every other exchange in the range that has a
  // client gets the settings alone, which ends an earlier export.
  for (std::uint8_t exchange = 'A'; exchange < UINT8_MAX; ++exchange) {
    if (exporting[exchange]) continue;
    ToExistingClient(from, TClientKey::Of(exchange), Call(&TZephelClient::TrevaneExportReconfig, settings, exchange));
  }
}

// Series.

void TDataFeedManager::SubscribeDataSerie(const TDataSerieIdentifier& DataSerieID, TFrequencySerieUpdate fsuFrequency) {
  // Turned away before any wait, so a series that can't be subscribed to leaves an error in the
  // log at once and never occupies the queue.
  if (!DataSerieID.IsCacheable()) {
    return AppendLogError("TDataFeedManager.SubscribeDataSerie: {} | Tentiva de subscribe de série sem subscribe",
                          DataSerieID.ToString());
  }
  Request(srtSubscribeDataSerie, TClientKey::Of(DataSerieID.AssetID), DescribeSerie(DataSerieID),
          Call(&TZephelClient::SubscribeDataSerie, DataSerieID, fsuFrequency));
}

void TDataFeedManager::UnSubscribeDataSerie(const TDataSerieIdentifier& DataSerieID) {
  ToExistingClient("UnSubscribeDataSerie", TClientKey::Of(DataSerieID.AssetID),
                   Call(&TZephelClient::UnSubscribeDataSerie, DataSerieID));
}

void TDataFeedManager::UnSubscribeAllDataSeries(const TAssetIdentifier& AssetID) {
  ToExistingClient("UnSubscribeAllDataSeries", AssetID, &TZephelClient::UnSubscribeAllDataSeries);
}

void TDataFeedManager::RequestQuoteSerie(const DataSerieRequest& SerieRequest) {
  const auto& serie = SerieRequest.DataSerieID;
  // Trades are not asked of a delayed feed. As the method calls itself again after a wait, the
  // test also catches an exchange that has become delayed meanwhile: the request waits, comes
  // back, and ends here.
  if (serie.IsTradeSerie() && GetExchange(serie.AssetID.nBolsa).nFeedType == c_nFeedDelayed) return;
  // Comes back here after a wait, during which the login may have changed the exchange's feed.
  if (!IsServerFileReadyForExchange(serie.AssetID.nBolsa)) {
    // Waits through WhenReady directly, because Request would go straight to the client afterwards
    // and skip the test of the feed above. The closure keeps its own copy of the request.
    return WhenReady(srtRequestQuoteSerie, serie.AssetID.nBolsa, DescribeSerie(serie),
                     [this, SerieRequest] { RequestQuoteSerie(SerieRequest); });
  }
  if (auto* client = GetZephelClient(TClientKey::Of(serie.AssetID), "RequestQuoteSerie", TLookup::Create)) {
    client->RequestQuoteSerie(SerieRequest);
  }
}

void TDataFeedManager::RemoveDataSerieRequest(const TDataSerieIdentifier& DataSerieID) {
  ToExistingClient("RemoveDataSerieRequest", TClientKey::Of(DataSerieID.AssetID),
                   Call(&TZephelClient::RemoveDataSerieRequest, DataSerieID));
}

void TDataFeedManager::RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, TThreadID ReturnThreadID,
                                                std::int32_t nRebuildCount, TDateTime dtStart) {
  // The client takes the start date right after the series and the rebuild count last, in a
  // different order from this method's parameters.
  Request(srtRequestDataSerieChecksum, TClientKey::Of(DataSerieID.AssetID), DescribeSerie(DataSerieID),
          Call(&TZephelClient::RequestDataSerieChecksum, DataSerieID, dtStart, ReturnThreadID, nRebuildCount));
}

void TDataFeedManager::RequestDataSerieChecksumFix(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart,
                                                   TDateTime dtEnd, TThreadID ReturnThreadID) {
  Request(srtRequestDataSerieChecksumFix, TClientKey::Of(DataSerieID.AssetID), DescribeSerie(DataSerieID),
          Call(&TZephelClient::RequestDataSerieChecksumFix, DataSerieID, dtStart, dtEnd, ReturnThreadID));
}

void TDataFeedManager::SubscribeAdjustHistory(const TAssetIdentifier& AssetID, bool bReload, TDateTime dtLastUpdate) {
  const auto describe = [&] { return "Asset=" + AssetID.ToString() + " LastUpdate=" + DateTimeToLogStr(dtLastUpdate); };
  // The client wants the date before the reload flag, the reverse of the order here.
  Request(srtSubscribeAdjustHistory, TClientKey::Of(AssetID), describe,
          Call(&TZephelClient::SubscribeAdjustHistory, AssetID, dtLastUpdate, bReload));
}

// Books.

void TDataFeedManager::SubscribeOfferBook(const TAssetIdentifier& AssetID) {
  // The books share one pattern. A subscription waits for the exchange and may create its client;
  // unsubscribing and refreshing act at once and only on a client that is already there.
  RequestForAsset(srtSubscribeOfferBook, AssetID, &TZephelClient::SubscribeOfferBook);
}

void TDataFeedManager::UnsubscribeOfferBook(const TAssetIdentifier& AssetID) {
  ToExistingClient("UnsubscribeOfferBook", AssetID, &TZephelClient::UnsubscribeOfferBook);
}

void TDataFeedManager::RefreshSubscribeOfferBook(const TAssetIdentifier& AssetID) {
  ToExistingClient("RefreshSubscribeOfferBook", AssetID, &TZephelClient::RefreshSubscribeOfferBook);
}

void TDataFeedManager::SubscribePriceBook(const TAssetIdentifier& AssetID) {
  RequestForAsset(srtSubscribePriceBook, AssetID, &TZephelClient::SubscribePriceBook);
}

void TDataFeedManager::UnsubscribePriceBook(const TAssetIdentifier& AssetID) {
  ToExistingClient("UnsubscribePriceBook", AssetID, &TZephelClient::UnsubscribePriceBook);
}

void TDataFeedManager::RefreshSubscribePriceBook(const TAssetIdentifier& AssetID) {
  ToExistingClient("RefreshSubscribePriceBook", AssetID, &TZephelClient::RefreshSubscribePriceBook);
}

void TDataFeedManager::SubscribeTinyBook(const TAssetIdentifier& AssetID) {
  RequestForAsset(srtSubscribeTinyBook, AssetID, &TZephelClient::SubscribeTinyBook);
}

void TDataFeedManager::UnsubscribeTinyBook(const TAssetIdentifier& AssetID) {
  ToExistingClient("UnsubscribeTinyBook", AssetID, &TZephelClient::UnsubscribeTinyBook);
}

// The other streams of an asset or an exchange.

void TDataFeedManager::SubscribeIVRank(const TIVRankRequest& RankRequest) {
  // Key and call are built once, so that both directions send the same request and differ only in
  // how they reach the client.
  const auto key = TClientKey::Of(RankRequest.AssetID);
  const auto call = Call(&TZephelClient::SubscribeIVRank, RankRequest);
  if (!RankRequest.bSubscribe) return ToExistingClient("SubscribeIVRank", key, call);
  // The reference wrapper spares a copy of the request for the description. The call has its own
  // copy, so the wait doesn't depend on the caller's object.
  Request(srtSubscribeIVRank, key, std::bind_front(IVRankRequestToStr, std::cref(RankRequest)), call);
}

void TDataFeedManager::UnsubscribeAllIVRanks(const TAssetIdentifier& AssetID) {
  ToExistingClient("UnsubscribeAllIVRanks", AssetID, &TZephelClient::UnsubscribeAllIVRanks);
}

void TDataFeedManager::RequestHistoryIVRank(const TIVRankRequest& RankRequest) {
  const auto describe = [&] { return IVRankRequestToStr(RankRequest); };
  Request(srtRequestHistoryIVRank, TClientKey::Of(RankRequest.AssetID), describe,
          Call(&TZephelClient::RequestHistoryIVRank, RankRequest));
}

void TDataFeedManager::RequestTunnelSubscription(const TAssetIdentifier& AssetID, bool bSubscribe) {
  // Subscribing may wait, but unsubscribing goes out only if the exchange is ready now. A
  // subscription still waiting is not withdrawn by it. The iceberg request below works alike.
  if (bSubscribe) return RequestForAsset(srtSubscribeTunnel, AssetID, &TZephelClient::SubscribeTunnel);
  ToExistingClientIfReady("RequestTunnelSubscription", TClientKey::Of(AssetID),
                          Call(&TZephelClient::UnsubscribeTunnel, AssetID));
}

void TDataFeedManager::RequestIcebergSubscription(const TAssetIdentifier& AssetID, bool bSubscribe) {
  if (bSubscribe) return RequestForAsset(srtSubscribeIceberg, AssetID, &TZephelClient::SubscribeIcebergInfo);
  ToExistingClientIfReady("RequestIcebergSubscription", TClientKey::Of(AssetID),
                          Call(&TZephelClient::UnsubscribeIcebergInfo, AssetID));
}

void TDataFeedManager::RequestMarketTotalsSubscription(std::uint8_t nExchange, bool bSubscribe) {
  if (!bSubscribe) {
    // Totals go through the default client whatever the exchange asked for, so the exchange
    // travels as an argument and plays no part in the lookup.
    return ToExistingClientIfReady("RequestMarketTotalsSubscription", TClientKey::Default(),
                                   Call(&TZephelClient::UnsubscribeMarketTotals, nExchange));
  }
  Request(srtSubscribeMarketTotals, TClientKey::Default(), Describe("Exchange={}", BolsaToStr(nExchange)),
          Call(&TZephelClient::SubscribeMarketTotals, nExchange));
}

void TDataFeedManager::RequestAssetStateListSubscription(const TAssetStateListRequest& ListRequest) {
  // Must come before the first exchange is read, as front() of an empty vector is undefined.
  if (ListRequest.arExchanges.empty()) return;
  // The first exchange picks the client for the whole list: a request for 'B' and 'F' goes to the
  // client of 'B' alone, with both exchanges in it.
  const auto key = TClientKey::Of(ListRequest.arExchanges.front());
  const auto call = Call(&TZephelClient::RequestAssetStateListSubscription, ListRequest);
  if (!ListRequest.bSubscribe) return ToExistingClientIfReady("RequestAssetStateListSubscription", key, call);
  const auto describe = [&] { return ListRequest.ToString(); };
  Request(srtSubscribeAssetStateList, key, describe, call);
}

// Agents.

void TDataFeedManager::SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd) {
  // The period is written only if the description is asked for, which saves formatting two dates
  // for a request that can go out at once.
  const auto describe = [&] { return PeriodText(dtStart, dtEnd); };
  Request(srtSubscribeAgentSummary, TClientKey::Of(nBolsa), describe,
          Call(&TZephelClient::SubscribeAgentSummary, nBolsa, dtStart, dtEnd));
}

void TDataFeedManager::UnsubscribeAgentSummary(std::uint8_t nBolsa) {
  // No dates are needed to cancel: the exchange alone identifies the subscription.
  ToExistingClient("UnsubscribeAgentSummary", TClientKey::Of(nBolsa),
                   Call(&TZephelClient::UnsubscribeAgentSummary, nBolsa));
}

void TDataFeedManager::SubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent, TDateTime dtStart, TDateTime dtEnd) {
  const auto describe = [&] { return fmt::format("Agent={} {}", nAgent, PeriodText(dtStart, dtEnd)); };
  Request(srtSubscribePlayer, TClientKey::Of(nBolsa), describe,
          Call(&TZephelClient::SubscribePlayer, nBolsa, nAgent, dtStart, dtEnd));
}

void TDataFeedManager::UnsubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent) {
  ToExistingClient("UnsubscribePlayer", TClientKey::Of(nBolsa),
                   Call(&TZephelClient::UnsubscribePlayer, nBolsa, nAgent));
}

// Questions about assets.

void TDataFeedManager::RequestInfoTicker(const TAssetIdentifier& AssetID) {
  RequestForAsset(srtRequestInfoTicker, AssetID, &TZephelClient::RequestNewInfoTickerDynamic);
}

void TDataFeedManager::RequestTickerList(const std::string& strWord, std::uint8_t SearchType) {
  // Sets the type and the subtype to the same marker and leaves the fields not named here at their
  // defaults, then goes on to the overload that does the work. A default changed in
  // TReqTickerMsgRec therefore changes this search too.
  RequestTickerList({.strWord = strWord,
                     .SearchType = SearchType,
                     .SecurityType = TSecurityType{c_nNoSecurityFilter},
                     .SecuritySubType = TSecuritySubType{c_nNoSecurityFilter}});
}

void TDataFeedManager::RequestTickerList(const TReqTickerMsgRec& Search) {
  // The client takes the fields one by one, so the record is unpacked here. A field added to it
  // reaches the server only when it is added to this list and to the client's method.
  Request(srtRequestTickerList, TClientKey::Default(), Describe("Word=\"{}\"", Search.strWord),
          Call(&TZephelClient::RequestTickerList, Search.strWord, Search.SearchType, Search.SecurityType,
               Search.SecuritySubType, Search.strBolsa, Search.strCountry, Search.ResultType));
}

void TDataFeedManager::RequestSecurityList(const std::string& strTicker, std::uint8_t nBolsa, TSecurityListType slType,
                                           TBrivantoType btType) {
  const auto describe = [&] { return fmt::format("Ticker=\"{}\" Type={}", strTicker, SecurityListTypeToStr(slType)); };
  // The exchange is used twice: it selects the client and is also sent as part of the request.
  Request(srtRequestSecurityList, TClientKey::Of(nBolsa), describe,
          Call(&TZephelClient::RequestSecurityList, strTicker, nBolsa, slType, btType));
}

void TDataFeedManager::RequestIndexList() {
  // There is nothing to describe, hence the null description. A method without arguments can be
  // passed as it stands, with no need of Call.
  Request(srtRequestIndexList, TClientKey::Of(c_nBovespa), nullptr, &TZephelClient::RequestIndexList);
}

void TDataFeedManager::RequestIndexComposition(const std::string& strIndice) {
  Request(srtRequestIndexComposition, TClientKey::Of(c_nBovespa), Describe("Indice=\"{}\"", strIndice),
          Call(&TZephelClient::RequestIndexComposition, strIndice));
}

void TDataFeedManager::RequestAssetMomentPrice(const std::string& strTicker, std::uint8_t nBolsa, TDateTime dtDate) {
  // Zero asks for the current day of the server, without the time: at 14:30 it becomes the start
  // of that day. It is settled before any wait, so a request held past midnight still asks for the
  // day on which it was made.
  const auto date = dtDate != 0 ? dtDate : DateOf(GetServerDateTime());
  const auto describe = [&] { return fmt::format("Ticker=\"{}\" Date={}", strTicker, DateTimeToLogStr(date)); };
  Request(srtRequestAssetMomentPrice, TClientKey::Of(nBolsa), describe,
          Call(&TZephelClient::RequestAssetMomentPrice, strTicker, nBolsa, date));
}

// Rankings.

void TDataFeedManager::RequestAssetRankingList(std::uint8_t nBolsa) {
  Request(srtRequestAssetRankingList, TClientKey::Of(nBolsa), Describe("Exchange={}", BolsaToStr(nBolsa)),
          Call(&TZephelClient::RequestAssetRankingList, nBolsa));
}

void TDataFeedManager::SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) {
  Request(srtSubscribeAssetRanking, TClientKey::Of(nBolsa), Describe("Ranking=\"{}\"", strRanking),
          Call(&TZephelClient::SubscribeAssetRanking, strRanking, nBolsa));
}

void TDataFeedManager::UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) {
  // Needs the same exchange as the subscription, because the exchange decides which client is
  // asked to stop it.
  ToExistingClient("UnsubscribeAssetRanking", TClientKey::Of(nBolsa),
                   Call(&TZephelClient::UnsubscribeAssetRanking, strRanking, nBolsa));
}

void TDataFeedManager::SubscribeTrevaneRanking() {
  // The method has an overload for an asset, so its address alone would be ambiguous. The lambda
  // picks the one without arguments.
  Request(srtSubscribeTrevaneRanking, TClientKey::Of(c_nBovespa), nullptr,
          [](TZephelClient& client) { client.SubscribeTrevaneRanking(); });
}

void TDataFeedManager::SubscribeTrevaneRanking(const TAssetIdentifier& AssetID) {
  // No lambda is needed here: the parameter type of RequestForAsset already selects the overload
  // that takes an asset. It shares its request type with the ranking of all assets.
  RequestForAsset(srtSubscribeTrevaneRanking, AssetID, &TZephelClient::SubscribeTrevaneRanking);
}

void TDataFeedManager::UnsubscribeTrevaneRanking() {
  // Uses the same key as the subscription to the ranking of all assets, so that it finds the
  // client that holds it.
  ToExistingClient("UnsubscribeTrevaneRanking", TClientKey::Of(c_nBovespa),
                   [](TZephelClient& client) { client.UnsubscribeTrevaneRanking(); });
}

void TDataFeedManager::UnsubscribeTrevaneRanking(const TAssetIdentifier& AssetID) {
  ToExistingClient("UnsubscribeTrevaneRanking", AssetID, &TZephelClient::UnsubscribeTrevaneRanking);
}

void TDataFeedManager::RequestTypesExchangeRanking() {
  // The exchange rankings belong to the default client, so the subscription below uses the same
  // key.
  Request(srtRequestTypesExchangeRanking, TClientKey::Default(), nullptr, &TZephelClient::RequestTypesExchangeRanking);
}

void TDataFeedManager::SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe) {
  const auto call = Call(&TZephelClient::SubsUnsSubscribeExchangeRanking, nRankID, bSubscribe);
  // The flag is part of the call in both directions; here it only decides whether the request may
  // wait and create a client.
  if (!bSubscribe) return ToExistingClient("SubsUnsSubscribeExchangeRanking", TClientKey::Default(), call);
  Request(srtSubsUnsSubscribeExchangeRanking, TClientKey::Default(), Describe("RankID={}", nRankID), call);
}

// Replay.

void TDataFeedManager::ReplayDaysAvailable(const DaysRequestRec& DaysRequest) {
  const auto describe = [&] { return AssetListRequestToStr(DaysRequest); };
  // Asked of the default client and not through RequestReplay, so it needs no replay connection.
  Request(srtReplayDaysAvailable, TClientKey::Default(), describe,
          Call(&TZephelClient::ReplayRequestDaysAvailable, DaysRequest));
}

void TDataFeedManager::RequestReplay(TServerRequestType type, std::uint8_t nExchange, const TDescribe& describe,
                                     std::function<void(TZephelReplayClient&)> call) {
  Request(type, TClientKey::Of(nExchange), describe, [call = std::move(call)](TZephelClient& client) {
    // An exchange's key may lead to an ordinary client, for which the cast gives null and the
    // replay request does nothing. Every request made through this method relies on that test.
    if (auto* replay = dynamic_cast<TZephelReplayClient*>(&client)) call(*replay);
  });
}

void TDataFeedManager::ReplayRequest(const TAssetIdentifier& AssetID, TDateTime dtDate) {
  const auto describe = [&] { return fmt::format("Asset={} Date={}", AssetID.ToString(), DateTimeToLogStr(dtDate)); };
  // Only the exchange of the asset selects the client. Asset and date are copied into the lambda,
  // which may run after this method has returned.
  RequestReplay(srtReplayRequest, AssetID.nBolsa, describe,
                [=](TZephelReplayClient& client) { client.ReplayRequest(AssetID, dtDate); });
}

void TDataFeedManager::ReplayAction(std::uint8_t nExchange, std::int32_t nReplayID, TReplayAction Action,
                                    std::int32_t nSpeed, TDateTime dtDate, std::int32_t nAgentID) {
  // Captures by reference, as it is used only during this call, whereas the action below captures
  // copies because it may have to wait. Keep that difference when adding a parameter.
  const auto describe = [&] {
    return fmt::format("ReplayID={} Action={} Speed={} Date={} AgentID={}", nReplayID, ReplayActionToStr(Action),
                       nSpeed, DateTimeToLogStr(dtDate), nAgentID);
  };
  RequestReplay(srtReplayAction, nExchange, describe, [=](TZephelReplayClient& client) {
    client.ReplayAction(nExchange, nReplayID, Action, nSpeed, dtDate, nAgentID);
  });
}

void TDataFeedManager::ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID) {
  // The replay ID does not help to find the client; it is passed on for the client to sort out.
  RequestReplay(srtReplayStatus, nExchange, Describe("ReplayID={}", nReplayID),
                [=](TZephelReplayClient& client) { client.ReplayStatus(nExchange, nReplayID); });
}

void TDataFeedManager::ReplayParams(std::uint8_t nExchange, bool bCrossOrder) {
  // Here the exchange serves only to find the client and is not passed on to it.
  RequestReplay(srtReplayParams, nExchange, Describe("CrossOrder={}", bCrossOrder),
                [=](TZephelReplayClient& client) { client.ReplayParams(bCrossOrder); });
}

void TDataFeedManager::ForceReplay(std::uint8_t nExchange) {
  RequestReplay(srtForceReplay, nExchange, nullptr, [](TZephelReplayClient& client) { client.ForceReplay(); });
}

void TDataFeedManager::ReplayRoomRequest(const std::string& strRoomName, std::uint8_t nExchange) {
  // The room name is copied as a string by the lambda, while the description merely refers to the
  // caller's.
  RequestReplay(srtReplayRoomRequest, nExchange, Describe("Room=\"{}\"", strRoomName),
                [=](TZephelReplayClient& client) { client.ReplayRoomRequest(strRoomName, nExchange); });
}

void TDataFeedManager::ReplayRoomAction(const std::string& strRoomID, const std::string& strClientID,
                                        std::int32_t nReplayID, TReplayRoomAction Action, std::uint8_t nExchange) {
  const auto describe = [&] {
    return fmt::format("RoomID=\"{}\" ClientID=\"{}\" ReplayID={} Action={}", strRoomID, strClientID, nReplayID,
                       ReplayRoomActionToStr(Action));
  };
  // Both IDs are strings and stand side by side, so their order must match the client's method; a
  // swap would compile.
  RequestReplay(srtReplayRoomAction, nExchange, describe, [=](TZephelReplayClient& client) {
    client.ReplayRoomAction(strRoomID, strClientID, nReplayID, Action, nExchange);
  });
}

void TDataFeedManager::ReplayClockSync(TDateTime dtDate, TDateTime dtLastSignalReceived, bool bReplayPlaying,
                                       double dReplaySpeed) {
  // Goes to each replay client there is, without a wait and without creating one, as a clock
  // signal delivered late would be of no use. The client takes the playing flag and speed first
  // and the two dates last, with the last signal before the current date.
  ForEachZephelClient([&](TZephelClient& client) {
    if (auto* replay = dynamic_cast<TZephelReplayClient*>(&client)) {
      replay->ReplayClockSync(bReplayPlaying, dReplaySpeed, dtLastSignalReceived, dtDate);
    }
  });
}

void TDataFeedManager::RemoveAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated) {
  if (auto* manager = g_ZephelManager.load()) {
    // The replay client is fetched only when there is a manager to receive it. Without a manager
    // the call has no effect.
    manager->RemoveAssetIDTranslation(Original, Translated, GetZephelReplayClient());
  }
}

// For the developers' test server.

void TDataFeedManager::SimulateDOLFUTCurrentContractChange() {
  // Posted to each client's thread instead of called, so that the change is handled on the thread
  // that runs the client.
  ForEachZephelClient(
      [](TZephelClient& client) { SafePostThreadMessage(client.ThreadID(), WM_DOLFUT_CURRENTCONTRACT_CHANGE); });
}

void TDataFeedManager::PostToDefaultClient(std::string_view from, TMessage message) {
  // Only the thread ID is read from the client, hence the const. The message is dropped if no
  // default client can be had.
  if (const auto* client = GetDefaultZephelClient(from, TLookup::Create)) {
    SafePost(client->ThreadID(), std::move(message));
  }
}

void TDataFeedManager::FakeAssetAction(std::int32_t nAction) {
  // The second value is unused by a plain action and is given as a typed zero, so that it has the
  // same type as the speed in the method below.
  PostToDefaultClient("FakeAssetAction", TMessage(WM_FAKE_ASSET_ACTION, nAction, std::int32_t{0}));
}

void TDataFeedManager::FakeAssetSpeed(std::int32_t nSpeed) {
  constexpr std::int32_t setSpeed = 3;
  // Shares the message of FakeAssetAction and puts the speed in second place: a speed of 2 posts
  // the values 3 and 2.
  PostToDefaultClient("FakeAssetAction", TMessage(WM_FAKE_ASSET_ACTION, setSpeed, nSpeed));
}

void TDataFeedManager::ToogleAsset(const std::string& strTicker) {
  constexpr std::int32_t toggle = 5;
  // Here the second value is an asset rather than a number. The exchange is fixed, so any ticker
  // given is taken as one of 'F'.
  PostToDefaultClient("ToogleAsset", TMessage(WM_FAKE_ASSET_ACTION, toggle, TAssetIdentifier{strTicker, 'F'}));
}

}  // namespace velmar
