// What the callback manager hands the host of the market data that the clients give it. The test plays the clients.
#include <cstring>

#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/published_assets.h"
#include "model/market/ticker_info.h"
#include "model/market/zephel_manager.h"
#include "model/ports/connector_callbacks.h"
#include "running_library.h"
#include "support/idle_market_data_feed.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const TAssetIdentifier c_Petr4{"PETR4", 'B'};
const TAssetIdentifier c_Vale3{"VALE3", 'B'};
const TDataSerieIdentifier c_Petr4Trades = TDataSerieIdentifier::CreateTradeSerie(c_Petr4);
constexpr TDateTime c_dtTrade = 46'000.5;  // midday
constexpr std::string_view c_strTradeDate = "09/12/2025 12:00:00.000";
constexpr TDateTime c_dtSecond = 1.0 / 86'400;

void OnTradeV2(const TConnectorAssetIdentifier* asset, const void* trade, uint32_t flags) {
  TConnectorTrade fields{};
  TranslateTrade(trade, &fields);
  THost::Record<"trade2">(asset, fields.TradeNumber, fields.Price, flags);
}

IntraSignal TradeAt(TDateTime date, std::uint32_t number, double price) {
  return {.dtDate = date, .nTradeNumber = number, .dPrice = price, .nQtd = 100, .nBuyAgent = 3, .nSellAgent = 8};
}

std::vector<BookOffer> Offers(int count) {
  std::vector<BookOffer> offers;
  for (int i = 0; i < count; ++i) offers.push_back({.dtOffer = c_dtTrade, .dPrice = 10, .nQtd = 1, .nOfferID = i});
  return offers;
}

// Count, size and flags of an offer array, as "N/size/flags".
std::string OfferArrayHead(const std::string& array) {
  if (array.empty()) return "null";
  std::int32_t count, size, flags;
  std::memcpy(&count, array.data(), 4);
  std::memcpy(&size, array.data() + 4, 4);
  std::memcpy(&flags, array.data() + array.size() - 4, 4);
  return fmt::format("{}/{}/{}", count, size, flags);
}

template <class... Fields>
std::string Bytes(const Fields&... fields) {
  std::string bytes;
  ((bytes.append(reinterpret_cast<const char*>(&fields), sizeof fields)), ...);
  return bytes;
}

class MarketDataCallbacks : public TRunningLibrary {
 protected:
  void SetUp() override {
    Start();
    PostLoginResult(0);
    ASSERT_TRUE(WaitUntil([] { return g_DataLoader.load() != nullptr; }));
    Settle(g_nConnectorThreadID);
    host.Forget();
  }

  void TearDown() override { DLLFinalize(); }

  static IConnectorSender& Sender() { return *g_ConnectorSender.load(); }
  static void Trade(const IntraSignal& trade) { Sender().AddQuoteRTSafe({c_Petr4Trades, trade}); }
  // Runs on the connector thread, as the notifications do.
  static void OnConnector(const std::function<void(TConnectorCallbackManager&)>& task) {
    RunOn(g_nConnectorThreadID, [&] { task(*GetConnectorCallback()); });
  }
};

TEST_F(MarketDataCallbacks, EachTradeIsComparedWithTheOneDeliveredBeforeIt) {
  SetTradeCallbackV2(OnTradeV2);
  SetChangeCotationCallback(THost::Record<"cotation">);
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  Sender().AddQuoteRTSafe({TDataSerieIdentifier::CreateTradeSerie(c_Vale3), TradeAt(c_dtTrade, 1, 50)});

  struct TCase {
    IntraSignal Trade;
    const char* strEdit;  // of the first generation
    const char* strFlags;
    bool bCotation;
  };
  const TCase cases[] = {{TradeAt(c_dtTrade, 1, 10), "0", "0", true},                   // the first
                         {TradeAt(c_dtTrade, 1, 10), "0", "1", false},                  // the same again
                         {TradeAt(c_dtTrade, 2, 10), "0", "0", false},                  // later, at the same price
                         {TradeAt(c_dtTrade, 3, 10.5), "0", "0", true},                 // later, at another price
                         {TradeAt(c_dtTrade - c_dtSecond, 9, 12), "1", "1", false},     // earlier
                         {TradeAt(c_dtTrade - c_dtSecond, 10, 12.5), "0", "0", true}};  // later than that one
  int cotations = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& [trade, edit, flags, cotation] = cases[i];
    Trade(trade);
    ASSERT_TRUE(host.WaitFor("trade2", i + 1)) << host.Text();
    ASSERT_TRUE(host.WaitFor("trade", i + 1));
    Settle(g_nConnectorThreadID);
    const auto first = host.Calls("trade PETR4/B/0").back().lstArguments;
    EXPECT_EQ(first[2], std::to_string(trade.nTradeNumber)) << i;
    EXPECT_EQ(first.back(), edit) << i;
    EXPECT_EQ(host.Calls("trade2").back().Text(),
              fmt::format("trade2 PETR4/B/0 {} {} {}", trade.nTradeNumber, double{trade.dPrice}, flags))
        << i;
    if (cotation) ++cotations;
    EXPECT_EQ(host.Count("cotation"), static_cast<std::size_t>(cotations)) << i;
  }
  EXPECT_EQ(host.Calls("cotation").front().Text(), "cotation PETR4/B/0 " + std::string(c_strTradeDate) + " 1 10");
  EXPECT_EQ(host.Count("trade2 VALE3/B/0"), 0u);

  ASSERT_EQ(UnsubscribeTicker(u"PETR4", u"B"), BV_OK);
  Trade(TradeAt(c_dtTrade, 20, 10));
  Settle(g_nConnectorThreadID);
  EXPECT_EQ(host.Count("trade2"), std::size(cases));
}

// What a trade found of its series is kept for the next ones; a callback that changes the subscriptions in the middle
// of a batch rules the very next trade of it.
TEST_F(MarketDataCallbacks, ASubscriptionChangedByACallbackInsideABatchRulesTheNextTrade) {
  SetTradeCallbackV2(OnTradeV2);
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  host.On("trade2", [](const THostCall& call) {
    const std::string& number = call.lstArguments[1];
    if (number == "2" && call.lstArguments[0] == "PETR4/B/0") {
      // Once: ended and taken again, so that the series starts anew with nothing delivered before.
      static bool renewed = false;
      if (std::exchange(renewed, true)) return;
      EXPECT_EQ(UnsubscribeTicker(u"PETR4", u"B"), BV_OK);
      EXPECT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
    } else if (number == "3") {
      EXPECT_EQ(UnsubscribeTicker(u"PETR4", u"B"), BV_OK);
      EXPECT_EQ(SubscribeTicker(u"VALE3", u"B"), BV_OK);
    }
  });
  {
    const TThreadPause pause(g_nConnectorThreadID);
    for (const std::uint32_t number : {1, 2, 2, 3, 4}) Trade(TradeAt(c_dtTrade, number, 10));
    Sender().AddQuoteRTSafe({TDataSerieIdentifier::CreateTradeSerie(c_Vale3), TradeAt(c_dtTrade, 5, 10)});
    Trade(TradeAt(c_dtTrade, 6, 10));
  }
  ASSERT_TRUE(host.WaitFor("trade2 VALE3/B/0")) << host.Text();
  Settle(g_nConnectorThreadID);
  // The second trade 2 is not an edit: the renewed subscription had delivered nothing.
  EXPECT_THAT(host.Texts("trade2"),
              ElementsAre("trade2 PETR4/B/0 1 10 0", "trade2 PETR4/B/0 2 10 0", "trade2 PETR4/B/0 2 10 0",
                          "trade2 PETR4/B/0 3 10 0", "trade2 VALE3/B/0 5 10 0"));
}

// A message that comes in a flood of trades, such as an order's result, waits behind one run of 16 trades of the
// batch, not the whole batch of 200; with nothing else waiting, the batches stay 200 long.
TEST_F(MarketDataCallbacks, AMessageThatComesInAFloodWaitsForOneRunOfTrades) {
  SetTradeCallbackV2(OnTradeV2);
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  Settle(g_nConnectorThreadID);
  const std::int32_t before = GetConnectorMessageCount();
  std::size_t seenByTheMessage = 0;
  {
    const TThreadPause pause(g_nConnectorThreadID);
    for (std::uint32_t number = 1; number <= 450; ++number) Trade(TradeAt(c_dtTrade, number, 10));
    PostTask(g_nConnectorThreadID, [&] { seenByTheMessage = host.Count("trade2"); });
  }
  ASSERT_TRUE(host.WaitFor("trade2", 450)) << host.Text();
  Settle(g_nConnectorThreadID);
  EXPECT_EQ(seenByTheMessage, 16U);
  // The first run, then 200, 200 and 34 trades; the other managers may have had a few.
  EXPECT_GE(GetConnectorMessageCount(), before + 4);
  EXPECT_LT(GetConnectorMessageCount(), before + 20);
  const std::vector<THostCall> trades = host.Calls("trade2");
  for (std::size_t i = 0; i < trades.size(); ++i) ASSERT_EQ(trades[i].lstArguments[1], std::to_string(i + 1));
}

// A client's thread hands over lone trades and runs of them; the host gets them all in the order they were handed
// over, and a message that comes meanwhile still waits behind one run of 16 of them, however long the runs.
TEST_F(MarketDataCallbacks, LoneTradesAndRunsOfTradesReachTheHostInTheirOrder) {
  SetTradeCallbackV2(OnTradeV2);
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  Settle(g_nConnectorThreadID);
  std::uint32_t number = 0;
  std::size_t seenByTheMessage = 0;
  {
    const TThreadPause pause(g_nConnectorThreadID);
    for (const std::size_t length : {16, 17, 34, 64, 64, 3}) {
      Trade(TradeAt(c_dtTrade, ++number, 10));
      std::vector<TDataSerieQuote> run;
      for (std::size_t i = 0; i < length; ++i) run.push_back({c_Petr4Trades, TradeAt(c_dtTrade, ++number, 10)});
      Sender().AddQuotesRTSafe(run);
    }
    PostTask(g_nConnectorThreadID, [&] { seenByTheMessage = host.Count("trade2"); });
  }
  ASSERT_EQ(number, 204U);
  ASSERT_TRUE(host.WaitFor("trade2", number)) << host.Text();
  Settle(g_nConnectorThreadID);
  EXPECT_EQ(seenByTheMessage, 16U);
  const std::vector<THostCall> trades = host.Calls("trade2");
  ASSERT_EQ(trades.size(), number);
  for (std::size_t i = 0; i < trades.size(); ++i) ASSERT_EQ(trades[i].lstArguments[1], std::to_string(i + 1));
}

TEST_F(MarketDataCallbacks, HistoryAndInvalidTickersComeWithoutASubscription) {
  SetHistoryTradeCallbackV2(THost::Record<"history2">);
  SetInvalidTickerCallback(THost::Record<"invalid">);
  {
    // Each kind has its queue, drained at its own wake-up; a drain that began between the two history items would
    // leave the second for a wake-up after the progress and the invalid ticker. Queued while the connector waits,
    // they are delivered in the order of their kinds' first items.
    const TThreadPause pause(g_nConnectorThreadID);
    Sender().AddQuoteHistorySafe({c_Petr4Trades, TradeAt(c_dtTrade, 1, 10)});
    Sender().AddQuoteHistorySafe({c_Petr4Trades, TradeAt(c_dtTrade, 2, 10), true});
    Sender().AddProgressSafe({TDataSerieIdentifier::CreateTradeSerie(c_Vale3), 40});
    Sender().AddInvalidTicker({"NONE3", 'B'});
  }
  ASSERT_TRUE(host.WaitFor("invalid")) << host.Text();
  EXPECT_THAT(host.Texts("history2"), ElementsAre("history2 PETR4/B/0 item 0", "history2 PETR4/B/0 item 2"));
  EXPECT_THAT(host.Texts("progress"), ElementsAre("progress PETR4/B/0 100", "progress VALE3/B/0 40"));
  EXPECT_EQ(host.Calls("historyTrade").size(), 2u);
  EXPECT_THAT(host.Texts("invalid"), ElementsAre("invalid NONE3/B/0"));
}

TEST_F(MarketDataCallbacks, AFullOfferBookIsCutIntoChunksOf610OffersASide) {
  ASSERT_EQ(SubscribeOfferBook(u"PETR4", u"B"), BV_OK);
  Sender().AddOfferBookSafe(
      {.AssetID = c_Petr4, .Action = TActionType::atFullBook, .lstBuy = Offers(700), .lstSell = Offers(610)});
  // A change of one offer, with neither a date nor a side of its own.
  Sender().AddOfferBookSafe({.AssetID = c_Petr4,
                             .Action = TActionType::atFullBook,
                             .nPosition = 4,
                             .Side = TBookSide::bsSell,
                             .dPrice = 7,
                             .nQtd = 5'000'000'000,
                             .bHasQtd = true,
                             .nOfferID = 99});
  Sender().AddOfferBookSafe({.AssetID = c_Vale3, .Action = TActionType::atFullBook, .lstBuy = Offers(1)});
  ASSERT_TRUE(host.WaitFor("offerBook", 3)) << host.Text();
  Settle(g_nConnectorThreadID);

  const auto calls = host.Calls("offerBook");
  ASSERT_EQ(calls.size(), 3u);
  // The sell array comes first. 49 bytes an offer, and 12 more.
  EXPECT_EQ(OfferArrayHead(calls[0].lstArrays[0]), "610/29902/3");
  EXPECT_EQ(OfferArrayHead(calls[0].lstArrays[1]), "610/29902/2");
  EXPECT_EQ(OfferArrayHead(calls[1].lstArrays[0]), "0/12/1");
  EXPECT_EQ(OfferArrayHead(calls[1].lstArrays[1]), "90/4422/1");
  // Position, side, the quantity held to the 32-bit maximum, agent, id, price, the five flags, date and arrays.
  EXPECT_EQ(calls[2].Text(), "offerBook PETR4/B/0 4 4 0 2147483647 0 0 0 0 1 0 0 0 01/01/1990 00:00:00.000 null null");
}

TEST_F(MarketDataCallbacks, PriceLevelsBecomeArraysOfBothGenerations) {
  SetPriceBookCallbackV2(THost::Record<"priceBook2">);
  ASSERT_EQ(SubscribePriceBook(u"PETR4", u"B"), BV_OK);
  const BookPriceDepthUpdateSignal change{.AssetID = c_Petr4,
                                          .Action = TActionType::atFullBook,
                                          .nQtd = 6'000'000'000,
                                          .nCount = 3,
                                          .lstBuy = std::vector<BookPriceGroup>{{10, 300, 2}, {9.5, 5'000'000'000, 1}},
                                          .lstSell = std::vector<BookPriceGroup>{}};
  OnConnector([&](TConnectorCallbackManager& manager) {
    manager.DoPriceBookLegacy(change);
    manager.DoPriceBookLegacy({.AssetID = c_Vale3, .lstBuy = std::vector<BookPriceGroup>{{1, 1, 1}}});
  });

  const auto v1 = host.Calls("priceBook");
  ASSERT_EQ(v1.size(), 1u) << host.Text();
  EXPECT_THAT(v1[0].lstArguments, ElementsAre("PETR4/B/0", "4", "0", "0", "2147483647", "3", "0", "null", "array"));
  EXPECT_EQ(v1[0].lstArrays[1], Bytes(std::int32_t{2}, std::int32_t{40}, 10.0, std::int32_t{300}, std::int32_t{2}, 9.5,
                                      std::int32_t{2'147'483'647}, std::int32_t{1}));
  const auto v2 = host.Calls("priceBook2");
  ASSERT_EQ(v2.size(), 1u);
  EXPECT_EQ(v2[0].lstArguments[4], "6000000000");
  EXPECT_EQ(v2[0].lstArrays[1], Bytes(std::int32_t{2}, std::int32_t{48}, 10.0, std::int64_t{300}, std::int32_t{2}, 9.5,
                                      std::int64_t{5'000'000'000}, std::int32_t{1}));
}

TEST_F(MarketDataCallbacks, AdjustmentsCarryTheirFlagsAndNoMultiplier) {
  SetAdjustHistoryCallback(THost::Record<"adjust">);
  SetAdjustHistoryCallbackV2(THost::Record<"adjust2">);
  ASSERT_EQ(SubscribeAdjustHistory(u"PETR4", u"B"), BV_OK);
  Sender().AddAdjustment({.AssetID = c_Petr4,
                          .strObserv = "JCP",
                          .dValue = 0.5,
                          .dtAjuste = c_dtTrade,
                          .bSoma = true,
                          .bAfetaPreco = true});
  Sender().AddAdjustment({.AssetID = c_Vale3, .dValue = 1});
  ASSERT_TRUE(host.WaitFor("adjust2")) << host.Text();
  Settle(g_nConnectorThreadID);
  ASSERT_EQ(host.Count("adjust"), 1u);
  EXPECT_EQ(host.Calls("adjust").front().lstArguments.back(), "1");
  const auto v2 = host.Calls("adjust2").front().lstArguments;
  EXPECT_EQ(v2[3], "JCP");
  EXPECT_EQ(v2[4], std::string(c_strTradeDate));
  EXPECT_EQ(v2[7] + " " + v2[8], "3 -9999");
}

TEST_F(MarketDataCallbacks, TickerInformationAskedForTwiceIsDeliveredOnce) {
  SetAssetListCallback(THost::Record<"list">);
  SetAssetListInfoCallback(THost::Record<"info">);
  SetAssetListInfoCallbackV2(THost::Record<"info2">);
  ASSERT_EQ(RequestTickerInfo(u"PETR4", u"B"), BV_OK);
  ASSERT_EQ(RequestTickerInfo(u"PETR4", u"B"), BV_OK);
  TNewTickerInfo info;
  info.AssetID = c_Petr4;
  info.strNiceName = "Petrobras";
  info.strSetor = "Energia";
  OnConnector([&](TConnectorCallbackManager& manager) {
    manager.UpdateTickerInfoChange(info);
    manager.UpdateTickerInfoChange(info);
    info.AssetID = c_Vale3;
    manager.UpdateTickerInfoChange(info);
  });
  std::vector<std::string> answers;
  for (const auto& text : host.Texts()) {
    if (text.starts_with("info") || text.starts_with("list")) answers.push_back(text);
  }
  EXPECT_THAT(answers, ElementsAre(testing::StartsWith("info PETR4/B/0 Petrobras"),
                                   testing::StartsWith("info2 PETR4/B/0 Petrobras"), "list PETR4/B/0 Petrobras"));
  EXPECT_EQ(host.Calls("info2").front().lstArguments[12], "Energia");
}

TEST_F(MarketDataCallbacks, ABestOfferOfBothSidesGivesTwoCallsBuyFirst) {
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  OnConnector([](TConnectorCallbackManager&) {
    FindAsset(c_Petr4)->Quote().AddTinyBook({.AssetID = c_Petr4,
                                             .dBuyPrice = 10,
                                             .nBuyQtd = 100,
                                             .bHasBuy = true,
                                             .dSellPrice = 10.5,
                                             .nSellQtd = 200,
                                             .bHasSell = true});
  });
  EXPECT_THAT(host.Texts("tinyBook"), ElementsAre("tinyBook PETR4/B/0 10 100 0", "tinyBook PETR4/B/0 10.5 200 1"));
}

// Subscriptions that the manager refuses used to answer BV_OK, and the host waited for nothing.
TEST_F(MarketDataCallbacks, ARefusedSubscriptionAnswersInvalidTicker) {
  g_ZephelManager.load()->SetInvalidAsset({"GONE3", 'B'}, nullptr);
  EXPECT_EQ(SubscribeTicker(u"PETR 4", u"B"), BV_INVALID_TICKER);
  EXPECT_EQ(SubscribePriceBook(u"GONE3", u"B"), BV_INVALID_TICKER);
  EXPECT_EQ(SubscribeOfferBook(u"GONE3", u"B"), BV_INVALID_TICKER);
  const TConnectorAssetIdentifier gone{.Ticker = u"GONE3", .Exchange = u"B"};
  EXPECT_EQ(SubscribePriceDepth(&gone), BV_INVALID_TICKER);
  EXPECT_EQ(SubscribePriceBook(u"PETR4", u"B"), BV_OK);
  EXPECT_EQ(UnsubscribePriceBook(u"GONE3", u"B"), BV_OK);
}

// The streams that the subscriptions ask of the hub, in their order. It stands in for the library's own hub while it
// lives, and keeps only what is asked on the thread that made it, where the subscriptions run: the library's own
// threads ask for an asset's daily series and tiny book as they load it, at moments of their own.
class TRecordingFeed : public TIdleMarketDataFeed {
 public:
  // The library's threads call the hub at moments of their own, so the library ends before the feed that stands in
  // for its hub, and its hub is gone with it.
  ~TRecordingFeed() override { DLLFinalize(); }

  std::vector<std::string> Take() { return std::exchange(m_lstCalls, {}); }

  void SubscribeDataSerie(const TDataSerieIdentifier& id, TFrequencySerieUpdate) override { Note("series", id); }
  void UnSubscribeDataSerie(const TDataSerieIdentifier& id) override { Note("unsubscribe series", id); }
  void SubscribeTinyBook(const TAssetIdentifier& asset) override { Note("tiny book " + asset.strTicker); }
  void SubscribeOfferBook(const TAssetIdentifier& asset) override { Note("offers " + asset.strTicker); }
  void UnsubscribeOfferBook(const TAssetIdentifier& asset) override { Note("unsubscribe offers " + asset.strTicker); }
  void SubscribeAdjustHistory(const TAssetIdentifier& asset, bool reload, TDateTime since) override {
    Note(fmt::format("adjust {} {} {}", asset.strTicker, reload, since));
  }

 private:
  void Note(std::string_view what, const TDataSerieIdentifier& id) {
    Note(fmt::format("{} {} {}", what, id.AssetID.strTicker, id.IsDailySerie() ? "daily" : "trades"));
  }
  void Note(std::string call) {
    if (std::this_thread::get_id() == m_Owner) m_lstCalls.push_back(std::move(call));
  }

  const std::thread::id m_Owner = std::this_thread::get_id();
  std::vector<std::string> m_lstCalls;
};

std::int32_t QuoteListeners(const TAssetIdentifier& asset) {
  const TAsset* found = g_DataLoader.load()->GetAsset(asset);
  return found ? found->Quote().CotationSubscriberCount() : 0;
}

// A ticker is its trade series, its daily series and its tiny book: each asked for once, and the daily series kept at
// the hub after the host lets the ticker go, since the quote lives on it.
TEST_F(MarketDataCallbacks, ATickerIsAskedForOnceAndItsDailySeriesOutlivesIt) {
  TRecordingFeed feed;
  ASSERT_EQ(SubscribeTicker(u"petr4", u"b"), BV_OK);
  const std::int32_t listening = QuoteListeners(c_Petr4);
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  EXPECT_THAT(feed.Take(), ElementsAre("series PETR4 trades", "series PETR4 daily", "tiny book PETR4"));
  EXPECT_EQ(QuoteListeners(c_Petr4), listening);

  ASSERT_EQ(UnsubscribeTicker(u"PETR4", u"B"), BV_OK);
  EXPECT_THAT(feed.Take(), ElementsAre("unsubscribe series PETR4 trades"));
  EXPECT_EQ(QuoteListeners(c_Petr4), listening - 1);
  // The registration went with the last of its subscriptions: a new one asks for everything again.
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  EXPECT_THAT(feed.Take(), ElementsAre("series PETR4 trades", "series PETR4 daily", "tiny book PETR4"));
}

// The quote is listened to while anything of the asset is wanted.
TEST_F(MarketDataCallbacks, AnAssetStaysRegisteredUntilTheLastOfItsSubscriptionsGoes) {
  TRecordingFeed feed;
  ASSERT_EQ(SubscribeOfferBook(u"PETR4", u"B"), BV_OK);
  const std::int32_t listening = QuoteListeners(c_Petr4);
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  ASSERT_EQ(UnsubscribeTicker(u"PETR4", u"B"), BV_OK);
  EXPECT_EQ(QuoteListeners(c_Petr4), listening);
  ASSERT_EQ(UnsubscribeOfferBook(u"PETR4", u"B"), BV_OK);
  EXPECT_EQ(QuoteListeners(c_Petr4), listening - 1);
  EXPECT_THAT(feed.Take(), ElementsAre("offers PETR4", "series PETR4 trades", "series PETR4 daily", "tiny book PETR4",
                                       "unsubscribe series PETR4 trades", "unsubscribe offers PETR4"));

  // Adjustments need no asset object: their registration comes and goes without touching the quote.
  SetAdjustHistoryCallback(THost::Record<"adjust">);
  ASSERT_EQ(SubscribeAdjustHistory(u"VALE3", u"B"), BV_OK);
  ASSERT_EQ(SubscribeAdjustHistory(u"VALE3", u"B"), BV_OK);
  EXPECT_EQ(UnsubscribePriceBook(u"VALE3", u"B"), BV_OK);
  EXPECT_EQ(QuoteListeners(c_Vale3), 0);
  ASSERT_EQ(UnsubscribeAdjustHistory(u"VALE3", u"B"), BV_OK);
  ASSERT_EQ(SubscribeAdjustHistory(u"VALE3", u"B"), BV_OK);
  EXPECT_THAT(feed.Take(), ElementsAre("adjust VALE3 false 0", "adjust VALE3 false 0"));
}

using MarketDataBeforeLogin = TRunningLibrary;

// Hosts rely on these uneven answers: there is no asset to be had before the login.
TEST_F(MarketDataBeforeLogin, SubscriptionsFailAndRemovalsChangeNothing) {
  EXPECT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_NOT_INITIALIZED);
  Start();
  EXPECT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_INTERNAL_ERROR);
  EXPECT_EQ(SubscribePriceBook(u"PETR4", u"B"), BV_INTERNAL_ERROR);
  EXPECT_EQ(UnsubscribeTicker(u"PETR4", u"B"), BV_OK);
  double close = 0;
  EXPECT_EQ(GetLastDailyClose(u"PETR4", u"B", &close, 0), BV_INTERNAL_ERROR);
  EXPECT_THAT(FinalLog(), testing::HasSubstr("ConnectorLibrary.SubscribeTicker : Log= PETR4 B ERROR="));
}

}  // namespace
}  // namespace velmar::test
